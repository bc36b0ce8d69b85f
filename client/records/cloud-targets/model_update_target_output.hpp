#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a target details update and to the generic target updates: whether the target was
// updated.
#define QV_FIELDS_UpdateTargetOutput(X) \
  X(Updated, "updated", Bool, optional)
QV_RECORD(UpdateTargetOutput)

}  // namespace quorvane
