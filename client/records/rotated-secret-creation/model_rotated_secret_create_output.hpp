#pragma once
#include "client/record.hpp"

namespace quorvane {

// The answer to every rotated-secret creation: the name of the secret created.
#define QV_FIELDS_RotatedSecretCreateOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(RotatedSecretCreateOutput)

}  // namespace quorvane
