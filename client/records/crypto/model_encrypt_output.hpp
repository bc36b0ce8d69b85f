#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an encryption (single, batch or with a classic key).
#define QV_FIELDS_EncryptOutput(X)    \
  X(Result, "result", Text, optional)
QV_RECORD(EncryptOutput)

}  // namespace quorvane
