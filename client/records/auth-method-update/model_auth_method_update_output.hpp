#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of an auth-method update: the auth method's name and private key.
#define QV_FIELDS_AuthMethodUpdateOutput(X) \
  X(Name,   "name",    Text, optional)      \
  X(PrvKey, "prv_key", Text, optional)
QV_RECORD(AuthMethodUpdateOutput)

}  // namespace quorvane
