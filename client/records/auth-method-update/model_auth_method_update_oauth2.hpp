/*
 * Describes a flat update request that adds issuer, key-set, certificate and client bindings to
 * the settings shared by the other updates. It has two required keys, Name and UniqueIdentifier,
 * where the e-mail and Kubernetes updates have one.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates an OAuth2 auth method.
#define QV_FIELDS_AuthMethodUpdateOauth2(X)                            \
  X(AccessExpires,       "access-expires",       Int64,      optional) \
  X(Audience,            "audience",             Text,       optional) \
  X(AuditLogsClaims,     "audit-logs-claims",    List<Text>, optional) \
  X(BoundClientIds,      "bound-client-ids",     List<Text>, optional) \
  X(BoundIps,            "bound-ips",            List<Text>, optional) \
  X(Cert,                "cert",                 Text,       optional) \
  X(CertFileData,        "cert-file-data",       Text,       optional) \
  X(DeleteProtection,    "delete_protection",    Text,       optional) \
  X(Description,         "description",          Text,       optional) \
  X(ExpirationEventIn,   "expiration-event-in",  List<Text>, optional) \
  X(ForceSubClaims,      "force-sub-claims",     Bool,       optional) \
  X(GatewayUrl,          "gateway-url",          Text,       optional) \
  X(GwBoundIps,          "gw-bound-ips",         List<Text>, optional) \
  X(Issuer,              "issuer",               Text,       optional) \
  X(Json,                "json",                 Bool,       optional) \
  X(JwksJsonData,        "jwks-json-data",       Text,       optional) \
  X(JwksUri,             "jwks-uri",             Text,       optional) \
  X(JwtTtl,              "jwt-ttl",              Int64,      optional) \
  X(Name,                "name",                 Text,       required) \
  X(NewName,             "new-name",             Text,       optional) \
  X(ProductType,         "product-type",         List<Text>, optional) \
  X(SubclaimsDelimiters, "subclaims-delimiters", List<Text>, optional) \
  X(Token,               "token",                Text,       optional) \
  X(UidToken,            "uid-token",            Text,       optional) \
  X(UniqueIdentifier,    "unique-identifier",    Text,       required)
// UniqueIdentifier is required here but optional in OAuth2AccessRules, so a value read from there
// may be absent and has to be checked before it is copied. Spellings differ too:
// "bound-client-ids" here, "bound_clients_id" there, and "subclaims-delimiters" here against
// "sub_claims_delimiters" in AuthMethodAccessInfo. The bound claims of OAuth2AccessRules have no
// entry in this request.
QV_RECORD(AuthMethodUpdateOauth2)

}  // namespace quorvane
