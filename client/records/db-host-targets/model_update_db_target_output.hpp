#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a database target: its ID.
#define QV_FIELDS_UpdateDBTargetOutput(X)   \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateDBTargetOutput)

}  // namespace quorvane
