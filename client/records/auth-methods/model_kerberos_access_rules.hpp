#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of a Kerberos auth method.
#define QV_FIELDS_KerberosAccessRules(X)                   \
  X(SignPublicKey,    "sign_public_key",   Text, optional) \
  X(UniqueIdentifier, "unique_identifier", Text, optional)
QV_RECORD(KerberosAccessRules)

}  // namespace quorvane
