#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the creation of a linked target: its ID.
#define QV_FIELDS_CreateLinkedTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateLinkedTargetOutput)

}  // namespace quorvane
