#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for one allowed-access entry.
#define QV_FIELDS_GatewayGetAllowedAccess(X) \
  X(Json,     "json",      Bool, optional)   \
  X(Name,     "name",      Text, required)   \
  X(Token,    "token",     Text, optional)   \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetAllowedAccess)

}  // namespace quorvane
