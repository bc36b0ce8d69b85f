#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a HashiCorp Vault target: its ID.
#define QV_FIELDS_CreateHashiVaultTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateHashiVaultTargetOutput)

}  // namespace quorvane
