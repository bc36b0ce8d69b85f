#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a custom producer creation: the stored settings.
#define QV_FIELDS_GatewayCreateProducerCustomOutput(X)                \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayCreateProducerCustomOutput)

}  // namespace quorvane
