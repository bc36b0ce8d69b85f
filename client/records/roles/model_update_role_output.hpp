#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to changing a role.
#define QV_FIELDS_UpdateRoleOutput(X) \
  X(Updated, "updated", Bool, optional)
QV_RECORD(UpdateRoleOutput)

}  // namespace quorvane
