#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a GitLab target: its ID.
#define QV_FIELDS_CreateGitlabTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateGitlabTargetOutput)

}  // namespace quorvane
