#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A JWT signed with a classic key.
#define QV_FIELDS_SignJWTOutput(X)    \
  X(Result, "result", Text, optional)
QV_RECORD(SignJWTOutput)

}  // namespace quorvane
