#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that creates an LDAP auth method.
#define QV_FIELDS_CreateAuthMethodLDAP(X)                           \
  X(AccessExpires,     "access-expires",      Int64,      optional) \
  X(AuditLogsClaims,   "audit-logs-claims",   List<Text>, optional) \
  X(BoundIps,          "bound-ips",           List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",    Bool,       optional) \
  X(GenKey,            "gen-key",             Text,       optional) \
  X(GwBoundIps,        "gw-bound-ips",        List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",             Int64,      optional) \
  X(Name,              "name",                Text,       required) \
  X(ProductType,       "product-type",        List<Text>, optional) \
  X(PublicKeyData,     "public-key-data",     Text,       optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional) \
  X(UniqueIdentifier,  "unique-identifier",   Text,       optional)
QV_RECORD(CreateAuthMethodLDAP)

}  // namespace quorvane
