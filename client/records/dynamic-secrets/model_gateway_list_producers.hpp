#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists producers.
#define QV_FIELDS_GatewayListProducers(X)  \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayListProducers)

}  // namespace quorvane
