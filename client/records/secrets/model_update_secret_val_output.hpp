#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a static secret value update: the name of the secret updated.
#define QV_FIELDS_UpdateSecretValOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(UpdateSecretValOutput)

}  // namespace quorvane
