#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that updates a GCP auth method.
#define QV_FIELDS_UpdateAuthMethodGCP(X)                                         \
  X(AccessExpires,           "access-expires",             Int64,      optional) \
  X(Audience,                "audience",                   Text,       required) \
  X(AuditLogsClaims,         "audit-logs-claims",          List<Text>, optional) \
  X(BoundIps,                "bound-ips",                  List<Text>, optional) \
  X(BoundLabels,             "bound-labels",               List<Text>, optional) \
  X(BoundProjects,           "bound-projects",             List<Text>, optional) \
  X(BoundRegions,            "bound-regions",              List<Text>, optional) \
  X(BoundServiceAccounts,    "bound-service-accounts",     List<Text>, optional) \
  X(BoundZones,              "bound-zones",                List<Text>, optional) \
  X(DeleteProtection,        "delete_protection",          Text,       optional) \
  X(Description,             "description",                Text,       optional) \
  X(ExpirationEventIn,       "expiration-event-in",        List<Text>, optional) \
  X(ForceSubClaims,          "force-sub-claims",           Bool,       optional) \
  X(GwBoundIps,              "gw-bound-ips",               List<Text>, optional) \
  X(Json,                    "json",                       Bool,       optional) \
  X(JwtTtl,                  "jwt-ttl",                    Int64,      optional) \
  X(Name,                    "name",                       Text,       required) \
  X(NewName,                 "new-name",                   Text,       optional) \
  X(ProductType,             "product-type",               List<Text>, optional) \
  X(ServiceAccountCredsData, "service-account-creds-data", Text,       optional) \
  X(Token,                   "token",                      Text,       optional) \
  X(Type,                    "type",                       Text,       required) \
  X(UidToken,                "uid-token",                  Text,       optional) \
  X(UniqueIdentifier,        "unique-identifier",          Text,       optional)
QV_RECORD(UpdateAuthMethodGCP)

}  // namespace quorvane
