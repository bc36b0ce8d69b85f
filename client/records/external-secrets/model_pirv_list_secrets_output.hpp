#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/external-secrets/model_secret_info.hpp"

namespace quorvane {

// The secrets of an external secrets manager.
#define QV_FIELDS_PirvListSecretsOutput(X)                   \
  X(SecretsList, "secrets_list", List<SecretInfo>, optional)
QV_RECORD(PirvListSecretsOutput)

}  // namespace quorvane
