#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to verify an RSASSA-PSS signature.
#define QV_FIELDS_VerifyRsaSsaPss(X)                \
  X(DisplayId,    "display-id",    Text,  optional) \
  X(HashFunction, "hash-function", Text,  optional) \
  X(ItemId,       "item-id",       Int64, optional) \
  X(Json,         "json",          Bool,  optional) \
  X(KeyName,      "key-name",      Text,  optional) \
  X(Message,      "message",       Text,  required) \
  X(Prehashed,    "prehashed",     Bool,  optional) \
  X(Signature,    "signature",     Text,  required) \
  X(Token,        "token",         Text,  optional) \
  X(UidToken,     "uid-token",     Text,  optional) \
  X(Version,      "version",       Int32, optional)
QV_RECORD(VerifyRsaSsaPss)

}  // namespace quorvane
