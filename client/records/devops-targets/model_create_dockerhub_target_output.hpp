#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a Docker Hub target: its ID.
#define QV_FIELDS_CreateDockerhubTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateDockerhubTargetOutput)

}  // namespace quorvane
