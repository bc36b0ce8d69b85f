#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a GitLab target: its ID.
#define QV_FIELDS_UpdateGitlabTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateGitlabTargetOutput)

}  // namespace quorvane
