#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that asks which permissions the caller has on a path.
// "path" and "type" are always sent, as "" when never set.
#define QV_FIELDS_DescribePermissions(X)   \
  X(Json,     "json",      Bool, optional) \
  X(Path,     "path",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(Type,     "type",      Text, required) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DescribePermissions)

}  // namespace quorvane
