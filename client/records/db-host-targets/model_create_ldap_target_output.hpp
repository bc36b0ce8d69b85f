#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of an LDAP target: its ID.
#define QV_FIELDS_CreateLdapTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateLdapTargetOutput)

}  // namespace quorvane
