#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the general update of a rotated secret: its name.
#define QV_FIELDS_UpdateRotatedSecretOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(UpdateRotatedSecretOutput)

}  // namespace quorvane
