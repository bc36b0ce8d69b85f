#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older OAuth 2.0 auth-method creation: the new auth method's access ID.
#define QV_FIELDS_CreateAuthMethodOAuth2Output(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodOAuth2Output)

}  // namespace quorvane
