#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the gateway's rotated secrets.
#define QV_FIELDS_GatewayListRotatedSecrets(X) \
  X(Json,     "json",      Bool, optional)     \
  X(Token,    "token",     Text, optional)     \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayListRotatedSecrets)

}  // namespace quorvane
