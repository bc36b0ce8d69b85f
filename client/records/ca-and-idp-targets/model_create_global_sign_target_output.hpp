#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a GlobalSign target: its ID.
#define QV_FIELDS_CreateGlobalSignTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateGlobalSignTargetOutput)

}  // namespace quorvane
