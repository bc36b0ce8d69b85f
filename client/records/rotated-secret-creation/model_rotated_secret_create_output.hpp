#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to every rotated-secret creation: the name of the secret created.
#define QV_FIELDS_RotatedSecretCreateOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(RotatedSecretCreateOutput)

}  // namespace quorvane
