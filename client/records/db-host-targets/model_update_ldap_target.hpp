#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates an LDAP target.
#define QV_FIELDS_UpdateLdapTarget(X)                     \
  X(BindDn,          "bind-dn",           Text, required) \
  X(BindDnPassword,  "bind-dn-password",  Text, required) \
  X(Comment,         "comment",           Text, optional) \
  X(Description,     "description",       Text, optional) \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Key,             "key",               Text, optional) \
  X(LdapCaCert,      "ldap-ca-cert",      Text, optional) \
  X(LdapUrl,         "ldap-url",          Text, required) \
  X(MaxVersions,     "max-versions",      Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewName,         "new-name",          Text, optional) \
  X(ServerType,      "server-type",       Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(TokenExpiration, "token-expiration",  Text, optional) \
  X(UidToken,        "uid-token",         Text, optional) \
  X(UpdateVersion,   "update-version",    Bool, optional)
QV_RECORD(UpdateLdapTarget)

}  // namespace quorvane
