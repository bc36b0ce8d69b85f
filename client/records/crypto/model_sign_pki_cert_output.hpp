#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A certificate signed with a classic key.
#define QV_FIELDS_SignPKICertOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(SignPKICertOutput)

}  // namespace quorvane
