#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the gateway's whole configuration.
#define QV_FIELDS_GatewayGetConfig(X)      \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetConfig)

}  // namespace quorvane
