#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a ZeroSSL target: its ID.
#define QV_FIELDS_UpdateZeroSSLTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateZeroSSLTargetOutput)

}  // namespace quorvane
