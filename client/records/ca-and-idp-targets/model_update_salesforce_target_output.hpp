#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a Salesforce target: its ID.
#define QV_FIELDS_UpdateSalesforceTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateSalesforceTargetOutput)

}  // namespace quorvane
