#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older certificate auth-method update: the auth method's access ID.
#define QV_FIELDS_UpdateAuthMethodCertOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(UpdateAuthMethodCertOutput)

}  // namespace quorvane
