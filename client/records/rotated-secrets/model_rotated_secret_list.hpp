#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists rotated secrets.
#define QV_FIELDS_RotatedSecretList(X)     \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(RotatedSecretList)

}  // namespace quorvane
