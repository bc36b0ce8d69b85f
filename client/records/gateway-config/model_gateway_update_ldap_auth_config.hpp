#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the gateway's LDAP auth configuration (ldap-enable is a text).
#define QV_FIELDS_GatewayUpdateLdapAuthConfig(X)        \
  X(AccessId,       "access-id",        Text, optional) \
  X(BindDn,         "bind-dn",          Text, optional) \
  X(BindDnPassword, "bind-dn-password", Text, optional) \
  X(GroupAttr,      "group-attr",       Text, optional) \
  X(GroupDn,        "group-dn",         Text, optional) \
  X(GroupFilter,    "group-filter",     Text, optional) \
  X(Json,           "json",             Bool, optional) \
  X(LdapCaCert,     "ldap-ca-cert",     Text, optional) \
  X(LdapEnable,     "ldap-enable",      Text, optional) \
  X(LdapUrl,        "ldap-url",         Text, optional) \
  X(SigningKeyData, "signing-key-data", Text, optional) \
  X(Token,          "token",            Text, optional) \
  X(UidToken,       "uid-token",        Text, optional) \
  X(UserAttribute,  "user-attribute",   Text, optional) \
  X(UserDn,         "user-dn",          Text, optional)
QV_RECORD(GatewayUpdateLdapAuthConfig)

}  // namespace quorvane
