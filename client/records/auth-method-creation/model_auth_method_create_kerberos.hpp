#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Kerberos auth method.
#define QV_FIELDS_AuthMethodCreateKerberos(X)                           \
  X(AccessExpires,       "access-expires",        Int64,      optional) \
  X(AuditLogsClaims,     "audit-logs-claims",     List<Text>, optional) \
  X(BindDn,              "bind-dn",               Text,       optional) \
  X(BindDnPassword,      "bind-dn-password",      Text,       optional) \
  X(BoundIps,            "bound-ips",             List<Text>, optional) \
  X(DeleteProtection,    "delete_protection",     Text,       optional) \
  X(Description,         "description",           Text,       optional) \
  X(ExpirationEventIn,   "expiration-event-in",   List<Text>, optional) \
  X(ForceSubClaims,      "force-sub-claims",      Bool,       optional) \
  X(GroupAttr,           "group-attr",            Text,       optional) \
  X(GroupDn,             "group-dn",              Text,       optional) \
  X(GroupFilter,         "group-filter",          Text,       optional) \
  X(GwBoundIps,          "gw-bound-ips",          List<Text>, optional) \
  X(Json,                "json",                  Bool,       optional) \
  X(JwtTtl,              "jwt-ttl",               Int64,      optional) \
  X(KeytabFileData,      "keytab-file-data",      Text,       optional) \
  X(KeytabFilePath,      "keytab-file-path",      Text,       optional) \
  X(Krb5ConfData,        "krb5-conf-data",        Text,       optional) \
  X(Krb5ConfPath,        "krb5-conf-path",        Text,       optional) \
  X(LdapAnonymousSearch, "ldap-anonymous-search", Bool,       optional) \
  X(LdapCaCert,          "ldap-ca-cert",          Text,       optional) \
  X(LdapUrl,             "ldap-url",              Text,       optional) \
  X(Name,                "name",                  Text,       required) \
  X(ProductType,         "product-type",          List<Text>, optional) \
  X(SubclaimsDelimiters, "subclaims-delimiters",  List<Text>, optional) \
  X(Token,               "token",                 Text,       optional) \
  X(UidToken,            "uid-token",             Text,       optional) \
  X(UniqueIdentifier,    "unique-identifier",     Text,       optional) \
  X(UserAttribute,       "user-attribute",        Text,       optional) \
  X(UserDn,              "user-dn",               Text,       optional)
QV_RECORD(AuthMethodCreateKerberos)

}  // namespace quorvane
