#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to removing a path rule of a role.
#define QV_FIELDS_DeleteRoleRuleOutput(X) \
  X(Deleted, "deleted", Bool, optional)   \
  X(Result,  "result",  Text, optional)
QV_RECORD(DeleteRoleRuleOutput)

}  // namespace quorvane
