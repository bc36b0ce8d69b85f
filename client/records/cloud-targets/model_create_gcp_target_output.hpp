#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a GCP target: its ID.
#define QV_FIELDS_CreateGcpTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateGcpTargetOutput)

}  // namespace quorvane
