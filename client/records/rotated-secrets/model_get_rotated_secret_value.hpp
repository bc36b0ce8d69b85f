#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a rotated secret's value; "names" is one text.
#define QV_FIELDS_GetRotatedSecretValue(X)        \
  X(Host,        "host",         Text,  optional) \
  X(IgnoreCache, "ignore-cache", Text,  optional) \
  X(Json,        "json",         Bool,  optional) \
  X(Names,       "names",        Text,  required) \
  X(Token,       "token",        Text,  optional) \
  X(UidToken,    "uid-token",    Text,  optional) \
  X(Version,     "version",      Int32, optional)
QV_RECORD(GetRotatedSecretValue)

}  // namespace quorvane
