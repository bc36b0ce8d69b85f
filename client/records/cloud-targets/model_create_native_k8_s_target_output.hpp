#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a native Kubernetes target: its ID.
#define QV_FIELDS_CreateNativeK8STargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateNativeK8STargetOutput)

}  // namespace quorvane
