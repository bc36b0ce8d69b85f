#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a secret rollback.
#define QV_FIELDS_RollbackSecretOutput(X) \
  X(Name,    "name",    Text,  optional)  \
  X(Version, "version", Int32, optional)
QV_RECORD(RollbackSecretOutput)

}  // namespace quorvane
