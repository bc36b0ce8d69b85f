#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the gateway's customer fragments.
#define QV_FIELDS_GatewayListCustomerFragments(X) \
  X(Json,     "json",      Bool, optional)        \
  X(Token,    "token",     Text, optional)        \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayListCustomerFragments)

}  // namespace quorvane
