#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a PKCS#1 decryption, under "plaintext".
#define QV_FIELDS_DecryptPKCS1Output(X)     \
  X(Plaintext, "plaintext", Text, optional)
QV_RECORD(DecryptPKCS1Output)

}  // namespace quorvane
