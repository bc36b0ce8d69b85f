#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to verify a signature over data with a classic key.
#define QV_FIELDS_VerifyDataWithClassicKey(X)         \
  X(Data,          "data",           Text,  required) \
  X(DisplayId,     "display-id",     Text,  optional) \
  X(Hashed,        "hashed",         Bool,  optional) \
  X(HashingMethod, "hashing-method", Text,  optional) \
  X(Json,          "json",           Bool,  optional) \
  X(Name,          "name",           Text,  required) \
  X(Signature,     "signature",      Text,  required) \
  X(Token,         "token",          Text,  optional) \
  X(UidToken,      "uid-token",      Text,  optional) \
  X(Version,       "version",        Int32, required)
QV_RECORD(VerifyDataWithClassicKey)

}  // namespace quorvane
