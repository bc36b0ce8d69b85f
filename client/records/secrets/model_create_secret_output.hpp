#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a static secret creation: the name of the secret created.
#define QV_FIELDS_CreateSecretOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(CreateSecretOutput)

}  // namespace quorvane
