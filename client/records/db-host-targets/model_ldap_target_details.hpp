#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an LDAP target as the service reports them.
#define QV_FIELDS_LdapTargetDetails(X)                            \
  X(ImplementationType,  "implementation_type",   Text, optional) \
  X(LdapAudience,        "ldap_audience",         Text, optional) \
  X(LdapBindDn,          "ldap_bind_dn",          Text, optional) \
  X(LdapBindPassword,    "ldap_bind_password",    Text, optional) \
  X(LdapCertificate,     "ldap_certificate",      Text, optional) \
  X(LdapTokenExpiration, "ldap_token_expiration", Text, optional) \
  X(LdapUrl,             "ldap_url",              Text, optional)
QV_RECORD(LdapTargetDetails)

}  // namespace quorvane
