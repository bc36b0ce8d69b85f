#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to verify a JWT and its required claims with a classic key.
#define QV_FIELDS_VerifyJWTWithClassicKey(X)            \
  X(DisplayId,      "display-id",      Text,  required) \
  X(Json,           "json",            Bool,  optional) \
  X(Jwt,            "jwt",             Text,  required) \
  X(RequiredClaims, "required-claims", Text,  required) \
  X(Token,          "token",           Text,  optional) \
  X(UidToken,       "uid-token",       Text,  optional) \
  X(Version,        "version",         Int32, required)
QV_RECORD(VerifyJWTWithClassicKey)

}  // namespace quorvane
