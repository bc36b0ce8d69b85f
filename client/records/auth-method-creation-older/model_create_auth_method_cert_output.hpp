#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older certificate auth-method creation: the new auth method's access ID.
#define QV_FIELDS_CreateAuthMethodCertOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodCertOutput)

}  // namespace quorvane
