#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a Windows target: its ID.
#define QV_FIELDS_CreateWindowsTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateWindowsTargetOutput)

}  // namespace quorvane
