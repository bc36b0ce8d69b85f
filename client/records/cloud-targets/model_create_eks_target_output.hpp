#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of an EKS target: its ID.
#define QV_FIELDS_CreateEKSTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateEKSTargetOutput)

}  // namespace quorvane
