#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older universal-identity auth-method creation: the new auth method's access
// ID.
#define QV_FIELDS_CreateAuthMethodUniversalIdentityOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodUniversalIdentityOutput)

}  // namespace quorvane
