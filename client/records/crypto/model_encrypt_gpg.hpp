#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to encrypt in GPG form.
#define QV_FIELDS_EncryptGPG(X)                   \
  X(DisplayId,   "display-id",   Text,  optional) \
  X(InputFormat, "input-format", Text,  optional) \
  X(ItemId,      "item-id",      Int64, optional) \
  X(Json,        "json",         Bool,  optional) \
  X(KeyName,     "key-name",     Text,  required) \
  X(Plaintext,   "plaintext",    Text,  required) \
  X(Token,       "token",        Text,  optional) \
  X(UidToken,    "uid-token",    Text,  optional)
QV_RECORD(EncryptGPG)

}  // namespace quorvane
