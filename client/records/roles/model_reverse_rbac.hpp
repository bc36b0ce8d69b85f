#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that asks which auth methods reach a path, and through which roles.
// "path" and "type" are always sent, as "" when never set.
#define QV_FIELDS_ReverseRBAC(X)           \
  X(Json,     "json",      Bool, optional) \
  X(Path,     "path",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(Type,     "type",      Text, required) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(ReverseRBAC)

}  // namespace quorvane
