#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to every current-form target update: the target's ID.
#define QV_FIELDS_TargetUpdateOutput(X)     \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(TargetUpdateOutput)

}  // namespace quorvane
