#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/external-secrets/model_secret_info.hpp"

namespace quorvane {

// The secrets behind a universal secrets connector.
#define QV_FIELDS_WexlListSecretsOutput(X)                   \
  X(SecretsList, "secrets_list", List<SecretInfo>, optional)
QV_RECORD(WexlListSecretsOutput)

}  // namespace quorvane
