#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes a producer.
#define QV_FIELDS_GatewayDeleteProducer(X) \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayDeleteProducer)

}  // namespace quorvane
