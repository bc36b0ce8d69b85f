#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to compute an HMAC of a text with a key item.
#define QV_FIELDS_Hmac(X)                           \
  X(DisplayId,    "display-id",    Text,  optional) \
  X(HashFunction, "hash-function", Text,  optional) \
  X(InputFormat,  "input-format",  Text,  optional) \
  X(ItemId,       "item-id",       Int64, optional) \
  X(Json,         "json",          Bool,  optional) \
  X(KeyName,      "key-name",      Text,  required) \
  X(Plaintext,    "plaintext",     Text,  optional) \
  X(Token,        "token",         Text,  optional) \
  X(UidToken,     "uid-token",     Text,  optional)
QV_RECORD(Hmac)

}  // namespace quorvane
