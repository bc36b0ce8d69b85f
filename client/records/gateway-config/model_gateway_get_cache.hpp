#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the gateway's cache settings.
#define QV_FIELDS_GatewayGetCache(X)       \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetCache)

}  // namespace quorvane
