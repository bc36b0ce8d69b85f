#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a GPG decryption.
#define QV_FIELDS_DecryptGPGOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(DecryptGPGOutput)

}  // namespace quorvane
