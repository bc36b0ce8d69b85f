#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a Docker Hub target: its ID.
#define QV_FIELDS_UpdateDockerhubTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateDockerhubTargetOutput)

}  // namespace quorvane
