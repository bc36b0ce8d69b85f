#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The signature of data made with a classic key.
#define QV_FIELDS_SignOutput(X)       \
  X(Result, "result", Text, optional)
QV_RECORD(SignOutput)

}  // namespace quorvane
