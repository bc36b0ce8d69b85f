#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads one role.
// "name" is always sent, as "" when never set.
#define QV_FIELDS_GetRole(X)               \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GetRole)

}  // namespace quorvane
