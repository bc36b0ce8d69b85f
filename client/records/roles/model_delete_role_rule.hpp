#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that removes one path rule of a role.
// "path" and "role-name" are always sent, as "" when never set.
#define QV_FIELDS_DeleteRoleRule(X)        \
  X(Json,     "json",      Bool, optional) \
  X(Path,     "path",      Text, required) \
  X(RoleName, "role-name", Text, required) \
  X(RuleType, "rule-type", Text, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DeleteRoleRule)

}  // namespace quorvane
