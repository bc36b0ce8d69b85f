#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a Docker Hub producer update: the stored settings.
#define QV_FIELDS_GatewayUpdateProducerDockerhubOutput(X)             \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayUpdateProducerDockerhubOutput)

}  // namespace quorvane
