#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to decrypt with a classic key.
#define QV_FIELDS_DecryptWithClassicKey(X)     \
  X(Ciphertext, "ciphertext", Text,  required) \
  X(DisplayId,  "display-id", Text,  required) \
  X(Json,       "json",       Bool,  optional) \
  X(Token,      "token",      Text,  optional) \
  X(UidToken,   "uid-token",  Text,  optional) \
  X(Version,    "version",    Int32, required)
QV_RECORD(DecryptWithClassicKey)

}  // namespace quorvane
