#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an Azure AD auth method.
#define QV_FIELDS_AuthMethodCreateAzureAD(X)                          \
  X(AccessExpires,      "access-expires",       Int64,      optional) \
  X(Audience,           "audience",             Text,       optional) \
  X(AuditLogsClaims,    "audit-logs-claims",    List<Text>, optional) \
  X(BoundGroupId,       "bound-group-id",       List<Text>, optional) \
  X(BoundIps,           "bound-ips",            List<Text>, optional) \
  X(BoundProviders,     "bound-providers",      List<Text>, optional) \
  X(BoundResourceId,    "bound-resource-id",    List<Text>, optional) \
  X(BoundResourceNames, "bound-resource-names", List<Text>, optional) \
  X(BoundResourceTypes, "bound-resource-types", List<Text>, optional) \
  X(BoundRgId,          "bound-rg-id",          List<Text>, optional) \
  X(BoundSpid,          "bound-spid",           List<Text>, optional) \
  X(BoundSubId,         "bound-sub-id",         List<Text>, optional) \
  X(BoundTenantId,      "bound-tenant-id",      Text,       required) \
  X(DeleteProtection,   "delete_protection",    Text,       optional) \
  X(Description,        "description",          Text,       optional) \
  X(ExpirationEventIn,  "expiration-event-in",  List<Text>, optional) \
  X(ForceSubClaims,     "force-sub-claims",     Bool,       optional) \
  X(GwBoundIps,         "gw-bound-ips",         List<Text>, optional) \
  X(Issuer,             "issuer",               Text,       optional) \
  X(Json,               "json",                 Bool,       optional) \
  X(JwksUri,            "jwks-uri",             Text,       optional) \
  X(JwtTtl,             "jwt-ttl",              Int64,      optional) \
  X(Name,               "name",                 Text,       required) \
  X(ProductType,        "product-type",         List<Text>, optional) \
  X(Token,              "token",                Text,       optional) \
  X(UidToken,           "uid-token",            Text,       optional) \
  X(UniqueIdentifier,   "unique-identifier",    Text,       optional)
QV_RECORD(AuthMethodCreateAzureAD)

}  // namespace quorvane
