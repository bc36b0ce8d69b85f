#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the general creation of a rotated secret: its name.
#define QV_FIELDS_CreateRotatedSecretOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(CreateRotatedSecretOutput)

}  // namespace quorvane
