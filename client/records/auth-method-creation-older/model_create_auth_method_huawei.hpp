#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that creates a Huawei auth method.
#define QV_FIELDS_CreateAuthMethodHuawei(X)                         \
  X(AccessExpires,     "access-expires",      Int64,      optional) \
  X(AuditLogsClaims,   "audit-logs-claims",   List<Text>, optional) \
  X(AuthUrl,           "auth-url",            Text,       optional) \
  X(BoundDomainId,     "bound-domain-id",     List<Text>, optional) \
  X(BoundDomainName,   "bound-domain-name",   List<Text>, optional) \
  X(BoundIps,          "bound-ips",           List<Text>, optional) \
  X(BoundTenantId,     "bound-tenant-id",     List<Text>, optional) \
  X(BoundTenantName,   "bound-tenant-name",   List<Text>, optional) \
  X(BoundUserId,       "bound-user-id",       List<Text>, optional) \
  X(BoundUserName,     "bound-user-name",     List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",    Bool,       optional) \
  X(GwBoundIps,        "gw-bound-ips",        List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",             Int64,      optional) \
  X(Name,              "name",                Text,       required) \
  X(ProductType,       "product-type",        List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
QV_RECORD(CreateAuthMethodHuawei)

}  // namespace quorvane
