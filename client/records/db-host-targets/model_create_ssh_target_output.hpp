#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of an SSH target: its ID.
#define QV_FIELDS_CreateSSHTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateSSHTargetOutput)

}  // namespace quorvane
