#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a Ping target: its ID.
#define QV_FIELDS_CreatePingTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreatePingTargetOutput)

}  // namespace quorvane
