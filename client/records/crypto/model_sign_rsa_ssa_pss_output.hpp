#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An RSASSA-PSS signature.
#define QV_FIELDS_SignRsaSsaPssOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(SignRsaSsaPssOutput)

}  // namespace quorvane
