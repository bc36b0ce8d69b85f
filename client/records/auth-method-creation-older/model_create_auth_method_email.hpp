#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that creates an e-mail auth method.
#define QV_FIELDS_CreateAuthMethodEmail(X)                          \
  X(AccessExpires,     "access-expires",      Int64,      optional) \
  X(AuditLogsClaims,   "audit-logs-claims",   List<Text>, optional) \
  X(BoundIps,          "bound-ips",           List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(Email,             "email",               Text,       required) \
  X(EnableMfa,         "enable-mfa",          Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",    Bool,       optional) \
  X(GwBoundIps,        "gw-bound-ips",        List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",             Int64,      optional) \
  X(MfaType,           "mfa-type",            Text,       optional) \
  X(Name,              "name",                Text,       required) \
  X(ProductType,       "product-type",        List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
QV_RECORD(CreateAuthMethodEmail)

}  // namespace quorvane
