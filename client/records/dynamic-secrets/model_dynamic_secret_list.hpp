#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists dynamic secrets.
#define QV_FIELDS_DynamicSecretList(X)     \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DynamicSecretList)

}  // namespace quorvane
