#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a GitHub target: its ID.
#define QV_FIELDS_UpdateGithubTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateGithubTargetOutput)

}  // namespace quorvane
