#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to encrypt with a classic key.
#define QV_FIELDS_EncryptWithClassicKey(X)    \
  X(DisplayId, "display-id", Text,  required) \
  X(Json,      "json",       Bool,  optional) \
  X(Plaintext, "plaintext",  Text,  required) \
  X(Token,     "token",      Text,  optional) \
  X(UidToken,  "uid-token",  Text,  optional) \
  X(Version,   "version",    Int32, required)
QV_RECORD(EncryptWithClassicKey)

}  // namespace quorvane
