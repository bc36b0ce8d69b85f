#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of an LDAP auth method.
#define QV_FIELDS_LDAPAccessRules(X)                       \
  X(Alg,              "alg",               Text, optional) \
  X(GenKeyPair,       "gen_key_pair",      Text, optional) \
  X(Key,              "key",               Text, optional) \
  X(UniqueIdentifier, "unique_identifier", Text, optional)
QV_RECORD(LDAPAccessRules)

}  // namespace quorvane
