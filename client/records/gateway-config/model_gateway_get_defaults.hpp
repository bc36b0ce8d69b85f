#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the gateway's default settings.
#define QV_FIELDS_GatewayGetDefaults(X)    \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetDefaults)

}  // namespace quorvane
