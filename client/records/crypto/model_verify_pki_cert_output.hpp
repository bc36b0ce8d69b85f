#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The result of a verification of a certificate or of data with a classic key.
#define QV_FIELDS_VerifyPKICertOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(VerifyPKICertOutput)

}  // namespace quorvane
