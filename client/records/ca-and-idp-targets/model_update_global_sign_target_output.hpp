#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a GlobalSign target: its ID.
#define QV_FIELDS_UpdateGlobalSignTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateGlobalSignTargetOutput)

}  // namespace quorvane
