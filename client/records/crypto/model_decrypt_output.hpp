#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a decryption (single or batch).
#define QV_FIELDS_DecryptOutput(X)    \
  X(Result, "result", Text, optional)
QV_RECORD(DecryptOutput)

}  // namespace quorvane
