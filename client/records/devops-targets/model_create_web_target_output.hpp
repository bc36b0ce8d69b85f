#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a web target: its ID.
#define QV_FIELDS_CreateWebTargetOutput(X)  \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateWebTargetOutput)

}  // namespace quorvane
