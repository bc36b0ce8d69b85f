#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The Kerberos part of the gateway's configuration, with LDAP settings beside it.
#define QV_FIELDS_KerberosConfigPart(X)                           \
  X(KerberosAccessId,    "kerberos_access_id",    Text, optional) \
  X(KerberosKeytab,      "kerberos_keytab",       Text, optional) \
  X(KerberosKrb5Conf,    "kerberos_krb_5_conf",   Text, optional) \
  X(KerberosPrivateKey,  "kerberos_private_key",  Text, optional) \
  X(LdapAnonymousSearch, "ldap_anonymous_search", Bool, optional) \
  X(LdapBindDn,          "ldap_bind_dn",          Text, optional) \
  X(LdapBindPassword,    "ldap_bind_password",    Text, optional) \
  X(LdapCert,            "ldap_cert",             Text, optional) \
  X(LdapGroupAttr,       "ldap_group_attr",       Text, optional) \
  X(LdapGroupDn,         "ldap_group_dn",         Text, optional) \
  X(LdapGroupFilter,     "ldap_group_filter",     Text, optional) \
  X(LdapUrl,             "ldap_url",              Text, optional) \
  X(LdapUserAttr,        "ldap_user_attr",        Text, optional) \
  X(LdapUserDn,          "ldap_user_dn",          Text, optional)
QV_RECORD(KerberosConfigPart)

}  // namespace quorvane
