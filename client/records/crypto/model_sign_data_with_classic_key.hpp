#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to sign data with a classic key.
#define QV_FIELDS_SignDataWithClassicKey(X)           \
  X(Data,          "data",           Text,  required) \
  X(DisplayId,     "display-id",     Text,  required) \
  X(Hashed,        "hashed",         Bool,  optional) \
  X(HashingMethod, "hashing-method", Text,  optional) \
  X(IgnoreCache,   "ignore-cache",   Text,  optional) \
  X(Json,          "json",           Bool,  optional) \
  X(Name,          "name",           Text,  required) \
  X(Token,         "token",          Text,  optional) \
  X(UidToken,      "uid-token",      Text,  optional) \
  X(Version,       "version",        Int32, required)
QV_RECORD(SignDataWithClassicKey)

}  // namespace quorvane
