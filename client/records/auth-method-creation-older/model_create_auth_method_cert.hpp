#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that creates a certificate auth method.
#define QV_FIELDS_CreateAuthMethodCert(X)                                         \
  X(AccessExpires,            "access-expires",             Int64,      optional) \
  X(AllowedCors,              "allowed-cors",               Text,       optional) \
  X(AuditLogsClaims,          "audit-logs-claims",          List<Text>, optional) \
  X(BoundCommonNames,         "bound-common-names",         List<Text>, optional) \
  X(BoundDnsSans,             "bound-dns-sans",             List<Text>, optional) \
  X(BoundEmailSans,           "bound-email-sans",           List<Text>, optional) \
  X(BoundExtensions,          "bound-extensions",           List<Text>, optional) \
  X(BoundIps,                 "bound-ips",                  List<Text>, optional) \
  X(BoundOrganizationalUnits, "bound-organizational-units", List<Text>, optional) \
  X(BoundUriSans,             "bound-uri-sans",             List<Text>, optional) \
  X(CertificateData,          "certificate-data",           Text,       optional) \
  X(DeleteProtection,         "delete_protection",          Text,       optional) \
  X(Description,              "description",                Text,       optional) \
  X(ExpirationEventIn,        "expiration-event-in",        List<Text>, optional) \
  X(ForceSubClaims,           "force-sub-claims",           Bool,       optional) \
  X(GwBoundIps,               "gw-bound-ips",               List<Text>, optional) \
  X(Json,                     "json",                       Bool,       optional) \
  X(JwtTtl,                   "jwt-ttl",                    Int64,      optional) \
  X(Name,                     "name",                       Text,       required) \
  X(ProductType,              "product-type",               List<Text>, optional) \
  X(RevokedCertIds,           "revoked-cert-ids",           List<Text>, optional) \
  X(Token,                    "token",                      Text,       optional) \
  X(UidToken,                 "uid-token",                  Text,       optional) \
  X(UniqueIdentifier,         "unique-identifier",          Text,       required)
QV_RECORD(CreateAuthMethodCert)

}  // namespace quorvane
