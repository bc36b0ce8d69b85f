#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of an Artifactory target: its ID.
#define QV_FIELDS_UpdateArtifactoryTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateArtifactoryTargetOutput)

}  // namespace quorvane
