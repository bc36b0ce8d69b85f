#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that creates a SAML auth method.
#define QV_FIELDS_CreateAuthMethodSAML(X)                               \
  X(AccessExpires,       "access-expires",        Int64,      optional) \
  X(AllowedRedirectUri,  "allowed-redirect-uri",  List<Text>, optional) \
  X(AuditLogsClaims,     "audit-logs-claims",     List<Text>, optional) \
  X(BoundIps,            "bound-ips",             List<Text>, optional) \
  X(DeleteProtection,    "delete_protection",     Text,       optional) \
  X(Description,         "description",           Text,       optional) \
  X(ExpirationEventIn,   "expiration-event-in",   List<Text>, optional) \
  X(ForceSubClaims,      "force-sub-claims",      Bool,       optional) \
  X(GwBoundIps,          "gw-bound-ips",          List<Text>, optional) \
  X(IdpMetadataUrl,      "idp-metadata-url",      Text,       optional) \
  X(IdpMetadataXmlData,  "idp-metadata-xml-data", Text,       optional) \
  X(Json,                "json",                  Bool,       optional) \
  X(JwtTtl,              "jwt-ttl",               Int64,      optional) \
  X(Name,                "name",                  Text,       required) \
  X(ProductType,         "product-type",          List<Text>, optional) \
  X(SubclaimsDelimiters, "subclaims-delimiters",  List<Text>, optional) \
  X(Token,               "token",                 Text,       optional) \
  X(UidToken,            "uid-token",             Text,       optional) \
  X(UniqueIdentifier,    "unique-identifier",     Text,       required)
QV_RECORD(CreateAuthMethodSAML)

}  // namespace quorvane
