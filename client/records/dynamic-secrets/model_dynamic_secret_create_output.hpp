#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a dynamic-secret creation: the stored settings.
#define QV_FIELDS_DynamicSecretCreateOutput(X)                                   \
  X(DynamicSecretDetails, "dynamic_secret_details", DSProducerDetails, optional)
QV_RECORD(DynamicSecretCreateOutput)

}  // namespace quorvane
