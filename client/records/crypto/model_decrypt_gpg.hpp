#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to decrypt in GPG form.
#define QV_FIELDS_DecryptGPG(X)                     \
  X(Ciphertext,   "ciphertext",    Text,  required) \
  X(DisplayId,    "display-id",    Text,  optional) \
  X(InputFormat,  "input-format",  Text,  optional) \
  X(ItemId,       "item-id",       Int64, optional) \
  X(Json,         "json",          Bool,  optional) \
  X(KeyName,      "key-name",      Text,  required) \
  X(OutputFormat, "output-format", Text,  optional) \
  X(Passphrase,   "passphrase",    Text,  optional) \
  X(Token,        "token",         Text,  optional) \
  X(UidToken,     "uid-token",     Text,  optional)
QV_RECORD(DecryptGPG)

}  // namespace quorvane
