#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a GoDaddy target: its ID.
#define QV_FIELDS_CreateGodaddyTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateGodaddyTargetOutput)

}  // namespace quorvane
