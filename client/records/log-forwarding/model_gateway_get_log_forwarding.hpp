#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the gateway's log-forwarding settings.
#define QV_FIELDS_GatewayGetLogForwarding(X) \
  X(Json,     "json",      Bool, optional)   \
  X(Token,    "token",     Text, optional)   \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetLogForwarding)

}  // namespace quorvane
