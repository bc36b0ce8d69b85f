#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older API-key auth-method update: the auth method's name.
#define QV_FIELDS_UpdateAuthMethodOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(UpdateAuthMethodOutput)

}  // namespace quorvane
