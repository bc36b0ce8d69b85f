#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older AWS IAM auth-method creation: the new auth method's access ID.
#define QV_FIELDS_CreateAuthMethodAWSIAMOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodAWSIAMOutput)

}  // namespace quorvane
