#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to deleting a secret behind a universal secrets connector.
#define QV_FIELDS_WexlDeleteSecretOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(WexlDeleteSecretOutput)

}  // namespace quorvane
