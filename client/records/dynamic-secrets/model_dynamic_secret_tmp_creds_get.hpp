#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a dynamic secret's temporary credentials.
#define QV_FIELDS_DynamicSecretTmpCredsGet(X) \
  X(Json,     "json",      Bool, optional)    \
  X(Name,     "name",      Text, required)    \
  X(Token,    "token",     Text, optional)    \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DynamicSecretTmpCredsGet)

}  // namespace quorvane
