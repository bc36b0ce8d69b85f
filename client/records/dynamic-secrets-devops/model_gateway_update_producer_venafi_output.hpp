#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a Venafi certificate-automation producer update: the stored settings.
#define QV_FIELDS_GatewayUpdateProducerVenafiOutput(X)                \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayUpdateProducerVenafiOutput)

}  // namespace quorvane
