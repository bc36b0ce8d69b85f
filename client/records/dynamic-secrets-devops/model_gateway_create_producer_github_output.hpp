#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a GitHub producer creation: the stored settings.
#define QV_FIELDS_GatewayCreateProducerGithubOutput(X)                \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayCreateProducerGithubOutput)

}  // namespace quorvane
