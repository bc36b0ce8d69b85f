#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes a dynamic secret.
#define QV_FIELDS_DynamicSecretDelete(X)   \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DynamicSecretDelete)

}  // namespace quorvane
