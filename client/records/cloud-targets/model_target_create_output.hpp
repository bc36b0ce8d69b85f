#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to every current-form target creation: the new target's ID.
#define QV_FIELDS_TargetCreateOutput(X)     \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(TargetCreateOutput)

}  // namespace quorvane
