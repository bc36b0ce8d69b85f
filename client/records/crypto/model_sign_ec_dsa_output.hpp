#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An ECDSA signature.
#define QV_FIELDS_SignEcDsaOutput(X)  \
  X(Result, "result", Text, optional)
QV_RECORD(SignEcDsaOutput)

}  // namespace quorvane
