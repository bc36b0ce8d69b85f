#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a GKE target: its ID.
#define QV_FIELDS_CreateGKETargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateGKETargetOutput)

}  // namespace quorvane
