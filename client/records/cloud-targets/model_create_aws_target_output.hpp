#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of an AWS target: its ID.
#define QV_FIELDS_CreateAWSTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateAWSTargetOutput)

}  // namespace quorvane
