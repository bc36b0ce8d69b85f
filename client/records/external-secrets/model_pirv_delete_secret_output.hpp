#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to deleting a secret of an external secrets manager.
#define QV_FIELDS_PirvDeleteSecretOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(PirvDeleteSecretOutput)

}  // namespace quorvane
