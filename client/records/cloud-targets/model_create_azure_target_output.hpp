#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of an Azure target: its ID.
#define QV_FIELDS_CreateAzureTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateAzureTargetOutput)

}  // namespace quorvane
