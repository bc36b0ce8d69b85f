#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The name of the stopped producer.
#define QV_FIELDS_GatewayStopProducerOutput(X)     \
  X(ProducerName, "producer_name", Text, optional)
QV_RECORD(GatewayStopProducerOutput)

}  // namespace quorvane
