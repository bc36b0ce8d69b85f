#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A GPG signature.
#define QV_FIELDS_SignGPGOutput(X)    \
  X(Result, "result", Text, optional)
QV_RECORD(SignGPGOutput)

}  // namespace quorvane
