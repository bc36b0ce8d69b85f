#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a GitHub target: its ID.
#define QV_FIELDS_CreateGithubTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateGithubTargetOutput)

}  // namespace quorvane
