#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating a group.
#define QV_FIELDS_CreateGroupOutput(X)         \
  X(GroupAlias, "group_alias", Text, optional) \
  X(Id,         "id",          Text, optional) \
  X(Name,       "name",        Text, optional)
QV_RECORD(CreateGroupOutput)

}  // namespace quorvane
