#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to every rotated-secret update: the name of the secret.
#define QV_FIELDS_RotatedSecretUpdateOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(RotatedSecretUpdateOutput)

}  // namespace quorvane
