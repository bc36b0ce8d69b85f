#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of an LDAP target: its ID.
#define QV_FIELDS_UpdateLdapTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateLdapTargetOutput)

}  // namespace quorvane
