#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's LDAP auth configuration as its configuration stores it.
#define QV_FIELDS_LdapConfigPart(X)                               \
  X(LdapAccessId,        "ldap_access_id",        Text, optional) \
  X(LdapAnonymousSearch, "ldap_anonymous_search", Bool, optional) \
  X(LdapBindDn,          "ldap_bind_dn",          Text, optional) \
  X(LdapBindPassword,    "ldap_bind_password",    Text, optional) \
  X(LdapCert,            "ldap_cert",             Text, optional) \
  X(LdapEnable,          "ldap_enable",           Bool, optional) \
  X(LdapGroupAttr,       "ldap_group_attr",       Text, optional) \
  X(LdapGroupDn,         "ldap_group_dn",         Text, optional) \
  X(LdapGroupFilter,     "ldap_group_filter",     Text, optional) \
  X(LdapPrivateKey,      "ldap_private_key",      Text, optional) \
  X(LdapTokenExpiration, "ldap_token_expiration", Text, optional) \
  X(LdapUrl,             "ldap_url",              Text, optional) \
  X(LdapUserAttr,        "ldap_user_attr",        Text, optional) \
  X(LdapUserDn,          "ldap_user_dn",          Text, optional)
QV_RECORD(LdapConfigPart)

}  // namespace quorvane
