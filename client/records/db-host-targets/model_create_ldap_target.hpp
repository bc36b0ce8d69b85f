#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates an LDAP target.
#define QV_FIELDS_CreateLdapTarget(X)                    \
  X(BindDn,          "bind-dn",          Text, required) \
  X(BindDnPassword,  "bind-dn-password", Text, required) \
  X(Comment,         "comment",          Text, optional) \
  X(Description,     "description",      Text, optional) \
  X(Json,            "json",             Bool, optional) \
  X(Key,             "key",              Text, optional) \
  X(LdapCaCert,      "ldap-ca-cert",     Text, optional) \
  X(LdapUrl,         "ldap-url",         Text, required) \
  X(MaxVersions,     "max-versions",     Text, optional) \
  X(Name,            "name",             Text, required) \
  X(ServerType,      "server-type",      Text, optional) \
  X(Token,           "token",            Text, optional) \
  X(TokenExpiration, "token-expiration", Text, optional) \
  X(UidToken,        "uid-token",        Text, optional)
QV_RECORD(CreateLdapTarget)

}  // namespace quorvane
