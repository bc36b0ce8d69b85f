#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a group.
// "group-alias" and "name" are always sent, as "" when never set.
#define QV_FIELDS_CreateGroup(X)                       \
  X(Description,    "description",     Text, optional) \
  X(GroupAlias,     "group-alias",     Text, required) \
  X(Json,           "json",            Bool, optional) \
  X(Name,           "name",            Text, required) \
  X(Token,          "token",           Text, optional) \
  X(UidToken,       "uid-token",       Text, optional) \
  X(UserAssignment, "user-assignment", Text, optional)
QV_RECORD(CreateGroup)

}  // namespace quorvane
