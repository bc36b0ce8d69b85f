#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the gateway's customer fragments.
#define QV_FIELDS_GatewayDownloadCustomerFragments(X) \
  X(Json,     "json",      Bool, optional)            \
  X(Token,    "token",     Text, optional)            \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayDownloadCustomerFragments)

}  // namespace quorvane
