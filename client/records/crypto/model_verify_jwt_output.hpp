#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The result of a JWT verification with a classic key.
#define QV_FIELDS_VerifyJWTOutput(X)  \
  X(Result, "result", Text, optional)
QV_RECORD(VerifyJWTOutput)

}  // namespace quorvane
