#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older LDAP auth-method update: the auth method's private key.
#define QV_FIELDS_UpdateAuthMethodLDAPOutput(X) \
  X(PrvKey, "prv_key", Text, optional)
QV_RECORD(UpdateAuthMethodLDAPOutput)

}  // namespace quorvane
