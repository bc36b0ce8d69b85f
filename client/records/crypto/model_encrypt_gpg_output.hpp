#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a GPG encryption.
#define QV_FIELDS_EncryptGPGOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(EncryptGPGOutput)

}  // namespace quorvane
