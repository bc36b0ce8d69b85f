#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of an SSH target: its ID.
#define QV_FIELDS_UpdateSSHTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateSSHTargetOutput)

}  // namespace quorvane
