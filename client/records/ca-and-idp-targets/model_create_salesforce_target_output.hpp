#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a Salesforce target: its ID.
#define QV_FIELDS_CreateSalesforceTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateSalesforceTargetOutput)

}  // namespace quorvane
