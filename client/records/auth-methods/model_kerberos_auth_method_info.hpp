#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The keytab, krb5 configuration and LDAP settings of a Kerberos auth method; the keytab and
// the bind password are secret material, held as the service sends them.
#define QV_FIELDS_KerberosAuthMethodInfo(X)                       \
  X(KerberosKeytab,      "kerberos_keytab",       Text, optional) \
  X(KerberosKrb5Conf,    "kerberos_krb5_conf",    Text, optional) \
  X(LdapAnonymousSearch, "ldap_anonymous_search", Bool, optional) \
  X(LdapBindDn,          "ldap_bind_dn",          Text, optional) \
  X(LdapBindPassword,    "ldap_bind_password",    Text, optional) \
  X(LdapCertificate,     "ldap_certificate",      Text, optional) \
  X(LdapGroupAttr,       "ldap_group_attr",       Text, optional) \
  X(LdapGroupDn,         "ldap_group_dn",         Text, optional) \
  X(LdapGroupFilter,     "ldap_group_filter",     Text, optional) \
  X(LdapUrlAddress,      "ldap_url_address",      Text, optional) \
  X(LdapUserAttr,        "ldap_user_attr",        Text, optional) \
  X(LdapUserDn,          "ldap_user_dn",          Text, optional)
QV_RECORD(KerberosAuthMethodInfo)

}  // namespace quorvane
