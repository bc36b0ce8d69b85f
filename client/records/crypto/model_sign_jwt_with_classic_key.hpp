#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to sign a JWT of the given claims with a classic key.
#define QV_FIELDS_SignJWTWithClassicKey(X)            \
  X(DisplayId,     "display-id",     Text,  required) \
  X(Json,          "json",           Bool,  optional) \
  X(JwtClaims,     "jwt-claims",     Text,  required) \
  X(SigningMethod, "signing-method", Text,  required) \
  X(Token,         "token",          Text,  optional) \
  X(UidToken,      "uid-token",      Text,  optional) \
  X(Version,       "version",        Int32, required)
QV_RECORD(SignJWTWithClassicKey)

}  // namespace quorvane
