#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a Chef producer creation: the stored settings.
#define QV_FIELDS_GatewayCreateProducerChefOutput(X)                  \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayCreateProducerChefOutput)

}  // namespace quorvane
