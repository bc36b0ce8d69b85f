#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the values of one or more static secrets.
#define QV_FIELDS_GetSecretValue(X)                       \
  X(Accessibility, "accessibility", Text,       optional) \
  X(IgnoreCache,   "ignore-cache",  Text,       optional) \
  X(Json,          "json",          Bool,       optional) \
  X(Names,         "names",         List<Text>, required) \
  X(PrettyPrint,   "pretty-print",  Bool,       optional) \
  X(Token,         "token",         Text,       optional) \
  X(UidToken,      "uid-token",     Text,       optional) \
  X(Version,       "version",       Int32,      optional)
QV_RECORD(GetSecretValue)

}  // namespace quorvane
