#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a decryption with a classic key.
#define QV_FIELDS_DecryptWithClassicKeyOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(DecryptWithClassicKeyOutput)

}  // namespace quorvane
