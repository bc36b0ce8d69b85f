#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the gateway's remote-access settings.
#define QV_FIELDS_GatewayGetRemoteAccess(X) \
  X(Json,     "json",      Bool, optional)  \
  X(Token,    "token",     Text, optional)  \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetRemoteAccess)

}  // namespace quorvane
