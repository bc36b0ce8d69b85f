#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a dynamic secret's settings.
#define QV_FIELDS_DynamicSecretGet(X)      \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DynamicSecretGet)

}  // namespace quorvane
