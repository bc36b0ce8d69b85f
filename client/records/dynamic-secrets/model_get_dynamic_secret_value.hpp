#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a dynamic secret's value (an object of any values).
#define QV_FIELDS_GetDynamicSecretValue(X)       \
  X(Args,     "args",      List<Text>, optional) \
  X(Host,     "host",      Text,       optional) \
  X(Json,     "json",      Bool,       optional) \
  X(Name,     "name",      Text,       required) \
  X(Target,   "target",    Text,       optional) \
  X(Timeout,  "timeout",   Int64,      optional) \
  X(Token,    "token",     Text,       optional) \
  X(UidToken, "uid-token", Text,       optional)
QV_RECORD(GetDynamicSecretValue)

}  // namespace quorvane
