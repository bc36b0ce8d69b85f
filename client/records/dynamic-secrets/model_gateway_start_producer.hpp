#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that starts a producer.
#define QV_FIELDS_GatewayStartProducer(X)  \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayStartProducer)

}  // namespace quorvane
