#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The unwrapped value of a shared token.
#define QV_FIELDS_UnwrapTokenOutput(X) \
  X(Value, "value", Text, optional)
QV_RECORD(UnwrapTokenOutput)

}  // namespace quorvane
