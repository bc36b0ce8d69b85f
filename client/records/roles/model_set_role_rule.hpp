#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that sets one path rule of a role: its path, capabilities, rule type and time to live.
// "capability", "path" and "role-name" are always sent: the capability list as null when never
// set ([] when set empty), the texts as "" when never set.
#define QV_FIELDS_SetRoleRule(X)                    \
  X(Capability, "capability", List<Text>, required) \
  X(Json,       "json",       Bool,       optional) \
  X(Path,       "path",       Text,       required) \
  X(RoleName,   "role-name",  Text,       required) \
  X(RuleType,   "rule-type",  Text,       optional) \
  X(Token,      "token",      Text,       optional) \
  X(Ttl,        "ttl",        Int32,      optional) \
  X(UidToken,   "uid-token",  Text,       optional)
QV_RECORD(SetRoleRule)

}  // namespace quorvane
