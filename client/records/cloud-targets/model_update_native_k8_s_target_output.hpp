#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a native Kubernetes target: its ID.
#define QV_FIELDS_UpdateNativeK8STargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateNativeK8STargetOutput)

}  // namespace quorvane
