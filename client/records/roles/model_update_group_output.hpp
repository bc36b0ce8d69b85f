#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to changing a group.
#define QV_FIELDS_UpdateGroupOutput(X)       \
  X(GroupName, "group_name", Text, optional) \
  X(Id,        "id",         Text, optional) \
  X(Name,      "name",       Text, optional)
QV_RECORD(UpdateGroupOutput)

}  // namespace quorvane
