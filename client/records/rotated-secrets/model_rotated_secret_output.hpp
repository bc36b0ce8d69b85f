#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a rotation on demand: the secret's name.
#define QV_FIELDS_RotatedSecretOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(RotatedSecretOutput)

}  // namespace quorvane
