#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older e-mail auth-method creation: the new auth method's access ID.
#define QV_FIELDS_CreateAuthMethodEmailOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodEmailOutput)

}  // namespace quorvane
