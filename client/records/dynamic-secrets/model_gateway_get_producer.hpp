#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a producer's settings.
#define QV_FIELDS_GatewayGetProducer(X)    \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetProducer)

}  // namespace quorvane
