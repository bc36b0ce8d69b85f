#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates the details of an LDAP target; "protection_key" is written with an
// underscore.
#define QV_FIELDS_UpdateLdapTargetDetails(X)              \
  X(BindDn,          "bind-dn",           Text, optional) \
  X(BindDnPassword,  "bind-dn-password",  Text, optional) \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Key,             "key",               Text, optional) \
  X(LdapCaCert,      "ldap-ca-cert",      Text, optional) \
  X(LdapUrl,         "ldap-url",          Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewVersion,      "new-version",       Bool, optional) \
  X(ProtectionKey,   "protection_key",    Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(TokenExpiration, "token-expiration",  Text, optional) \
  X(UidToken,        "uid-token",         Text, optional)
QV_RECORD(UpdateLdapTargetDetails)

}  // namespace quorvane
