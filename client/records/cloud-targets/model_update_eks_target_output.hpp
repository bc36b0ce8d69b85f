#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of an EKS target: its ID.
#define QV_FIELDS_UpdateEKSTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateEKSTargetOutput)

}  // namespace quorvane
