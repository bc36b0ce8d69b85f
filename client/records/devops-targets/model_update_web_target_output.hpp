#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a web target: its ID.
#define QV_FIELDS_UpdateWebTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateWebTargetOutput)

}  // namespace quorvane
