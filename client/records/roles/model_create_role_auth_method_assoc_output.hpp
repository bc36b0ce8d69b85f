#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to associating a role with an auth method: the new association's id.
#define QV_FIELDS_CreateRoleAuthMethodAssocOutput(X) \
  X(AssocId, "assoc_id", Text, optional)
QV_RECORD(CreateRoleAuthMethodAssocOutput)

}  // namespace quorvane
