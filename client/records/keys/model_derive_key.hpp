#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to derive a key from an item of the service.
#define QV_FIELDS_DeriveKey(X)                       \
  X(Accessibility, "accessibility", Text,  optional) \
  X(Alg,           "alg",           Text,  required) \
  X(HashFunction,  "hash-function", Text,  optional) \
  X(Iter,          "iter",          Int64, required) \
  X(Json,          "json",          Bool,  optional) \
  X(KeyLen,        "key-len",       Int64, required) \
  X(Mem,           "mem",           Int64, optional) \
  X(Name,          "name",          Text,  required) \
  X(Parallelism,   "parallelism",   Int64, optional) \
  X(Salt,          "salt",          Text,  optional) \
  X(Token,         "token",         Text,  optional) \
  X(UidToken,      "uid-token",     Text,  optional)
QV_RECORD(DeriveKey)

}  // namespace quorvane
