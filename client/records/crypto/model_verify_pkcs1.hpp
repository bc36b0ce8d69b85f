#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to verify an RSA PKCS#1 signature.
#define QV_FIELDS_VerifyPKCS1(X)                    \
  X(DisplayId,    "display-id",    Text,  optional) \
  X(HashFunction, "hash-function", Text,  optional) \
  X(InputFormat,  "input-format",  Text,  optional) \
  X(ItemId,       "item-id",       Int64, optional) \
  X(Json,         "json",          Bool,  optional) \
  X(KeyName,      "key-name",      Text,  required) \
  X(Message,      "message",       Text,  required) \
  X(Prehashed,    "prehashed",     Bool,  optional) \
  X(Signature,    "signature",     Text,  required) \
  X(Token,        "token",         Text,  optional) \
  X(UidToken,     "uid-token",     Text,  optional) \
  X(Version,      "version",       Int32, optional)
QV_RECORD(VerifyPKCS1)

}  // namespace quorvane
