#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a GCP target: its ID.
#define QV_FIELDS_UpdateGcpTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateGcpTargetOutput)

}  // namespace quorvane
