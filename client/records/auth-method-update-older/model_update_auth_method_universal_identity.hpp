/*
 * Declares one flat request record as a field list that QV_RECORD turns into a type. Each entry
 * gives the member name, the JSON key, the value type and whether the key is required. No other
 * record is nested in it.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that updates a universal-identity auth method.
#define QV_FIELDS_UpdateAuthMethodUniversalIdentity(X)              \
  X(AccessExpires,     "access-expires",      Int64,      optional) \
  X(AuditLogsClaims,   "audit-logs-claims",   List<Text>, optional) \
  X(BoundIps,          "bound-ips",           List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(DenyInheritance,   "deny-inheritance",    Bool,       optional) \
  X(DenyRotate,        "deny-rotate",         Bool,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",    Bool,       optional) \
  X(GwBoundIps,        "gw-bound-ips",        List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",             Int64,      optional) \
  X(Name,              "name",                Text,       required) \
  X(NewName,           "new-name",            Text,       optional) \
  X(ProductType,       "product-type",        List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(Ttl,               "ttl",                 Int32,      optional) \
  X(UidToken,          "uid-token",           Text,       optional)
// Every key is hyphenated except "delete_protection", so a new key cannot be derived from its
// member name by one rule. Ttl is Int32 while AccessExpires and JwtTtl are Int64: a value above
// 2147483647 fits the latter two but not Ttl.
QV_RECORD(UpdateAuthMethodUniversalIdentity)

}  // namespace quorvane
