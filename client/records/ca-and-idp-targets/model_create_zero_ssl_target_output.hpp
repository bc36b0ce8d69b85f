#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a ZeroSSL target: its ID.
#define QV_FIELDS_CreateZeroSSLTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateZeroSSLTargetOutput)

}  // namespace quorvane
