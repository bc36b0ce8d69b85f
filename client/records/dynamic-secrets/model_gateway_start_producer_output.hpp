#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The name of the started producer.
#define QV_FIELDS_GatewayStartProducerOutput(X)    \
  X(ProducerName, "producer_name", Text, optional)
QV_RECORD(GatewayStartProducerOutput)

}  // namespace quorvane
