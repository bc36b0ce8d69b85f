#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The name of the deleted dynamic secret.
#define QV_FIELDS_DynamicSecretDeleteOutput(X)                \
  X(DynamicSecretName, "dynamic_secret_name", Text, optional)
QV_RECORD(DynamicSecretDeleteOutput)

}  // namespace quorvane
