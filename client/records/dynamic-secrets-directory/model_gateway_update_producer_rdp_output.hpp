#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to an RDP producer update: the stored settings.
#define QV_FIELDS_GatewayUpdateProducerRdpOutput(X)                   \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayUpdateProducerRdpOutput)

}  // namespace quorvane
