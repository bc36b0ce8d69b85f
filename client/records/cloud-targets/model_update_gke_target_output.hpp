#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a GKE target: its ID.
#define QV_FIELDS_UpdateGKETargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateGKETargetOutput)

}  // namespace quorvane
