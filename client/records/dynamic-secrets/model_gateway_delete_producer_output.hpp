#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The name of the deleted producer.
#define QV_FIELDS_GatewayDeleteProducerOutput(X)   \
  X(ProducerName, "producer_name", Text, optional)
QV_RECORD(GatewayDeleteProducerOutput)

}  // namespace quorvane
