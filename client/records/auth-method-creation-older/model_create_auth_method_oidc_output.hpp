#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older OIDC auth-method creation: the new auth method's access ID.
#define QV_FIELDS_CreateAuthMethodOIDCOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodOIDCOutput)

}  // namespace quorvane
