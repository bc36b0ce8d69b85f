#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of an Artifactory target: its ID.
#define QV_FIELDS_CreateArtifactoryTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateArtifactoryTargetOutput)

}  // namespace quorvane
