#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a GoDaddy target: its ID.
#define QV_FIELDS_UpdateGodaddyTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateGodaddyTargetOutput)

}  // namespace quorvane
