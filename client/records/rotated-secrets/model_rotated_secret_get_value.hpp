#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a rotated secret's value (the noun-first form).
#define QV_FIELDS_RotatedSecretGetValue(X)        \
  X(Host,        "host",         Text,  optional) \
  X(IgnoreCache, "ignore-cache", Text,  optional) \
  X(Json,        "json",         Bool,  optional) \
  X(Name,        "name",         Text,  required) \
  X(Token,       "token",        Text,  optional) \
  X(UidToken,    "uid-token",    Text,  optional) \
  X(Version,     "version",      Int32, optional)
QV_RECORD(RotatedSecretGetValue)

}  // namespace quorvane
