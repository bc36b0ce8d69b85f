#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of an Azure target: its ID.
#define QV_FIELDS_UpdateAzureTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateAzureTargetOutput)

}  // namespace quorvane
