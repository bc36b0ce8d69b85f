#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes a rotated secret, or one version of it.
#define QV_FIELDS_RotatedSecretDelete(X)    \
  X(Json,     "json",      Bool,  optional) \
  X(Name,     "name",      Text,  required) \
  X(Token,    "token",     Text,  optional) \
  X(UidToken, "uid-token", Text,  optional) \
  X(Version,  "version",   Int32, optional)
QV_RECORD(RotatedSecretDelete)

}  // namespace quorvane
