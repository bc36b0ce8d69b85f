#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to decrypt in PKCS#1 form.
#define QV_FIELDS_DecryptPKCS1(X)                   \
  X(Ciphertext,   "ciphertext",    Text,  required) \
  X(DisplayId,    "display-id",    Text,  optional) \
  X(ItemId,       "item-id",       Int64, optional) \
  X(Json,         "json",          Bool,  optional) \
  X(KeyName,      "key-name",      Text,  required) \
  X(OutputFormat, "output-format", Text,  optional) \
  X(Token,        "token",         Text,  optional) \
  X(UidToken,     "uid-token",     Text,  optional) \
  X(Version,      "version",       Int32, optional)
QV_RECORD(DecryptPKCS1)

}  // namespace quorvane
