#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a database target: its ID.
#define QV_FIELDS_CreateDBTargetOutput(X)   \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateDBTargetOutput)

}  // namespace quorvane
