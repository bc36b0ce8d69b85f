#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a MongoDB producer creation: the stored settings.
#define QV_FIELDS_GatewayCreateProducerMongoOutput(X)                 \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayCreateProducerMongoOutput)

}  // namespace quorvane
