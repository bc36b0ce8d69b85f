#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a GlobalSign Atlas target: its ID.
#define QV_FIELDS_UpdateGlobalSignAtlasTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateGlobalSignAtlasTargetOutput)

}  // namespace quorvane
