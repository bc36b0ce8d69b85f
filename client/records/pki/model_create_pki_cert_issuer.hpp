#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a PKI certificate issuer.
#define QV_FIELDS_CreatePKICertIssuer(X)                                      \
  X(AllowAnyName,           "allow-any-name",           Bool,       optional) \
  X(AllowCopyExtFromCsr,    "allow-copy-ext-from-csr",  Bool,       optional) \
  X(AllowSubdomains,        "allow-subdomains",         Bool,       optional) \
  X(AllowedDomains,         "allowed-domains",          Text,       optional) \
  X(AllowedExtraExtensions, "allowed-extra-extensions", Text,       optional) \
  X(AllowedIpSans,          "allowed-ip-sans",          Text,       optional) \
  X(AllowedUriSans,         "allowed-uri-sans",         Text,       optional) \
  X(AutoRenew,              "auto-renew",               Bool,       optional) \
  X(CaTarget,               "ca-target",                Text,       optional) \
  X(ClientFlag,             "client-flag",              Bool,       optional) \
  X(CodeSigningFlag,        "code-signing-flag",        Bool,       optional) \
  X(Country,                "country",                  Text,       optional) \
  X(CreatePrivateCrl,       "create-private-crl",       Bool,       optional) \
  X(CreatePublicCrl,        "create-public-crl",        Bool,       optional) \
  X(CriticalKeyUsage,       "critical-key-usage",       Text,       optional) \
  X(DeleteProtection,       "delete_protection",        Text,       optional) \
  X(Description,            "description",              Text,       optional) \
  X(DestinationPath,        "destination-path",         Text,       optional) \
  X(DisableWildcards,       "disable-wildcards",        Bool,       optional) \
  X(EnableAcme,             "enable-acme",              Bool,       optional) \
  X(ExpirationEventIn,      "expiration-event-in",      List<Text>, optional) \
  X(GwClusterUrl,           "gw-cluster-url",           Text,       optional) \
  X(IsCa,                   "is-ca",                    Bool,       optional) \
  X(Json,                   "json",                     Bool,       optional) \
  X(KeyUsage,               "key-usage",                Text,       optional) \
  X(Locality,               "locality",                 Text,       optional) \
  X(MaxPathLen,             "max-path-len",             Int64,      optional) \
  X(Metadata,               "metadata",                 Text,       optional) \
  X(Name,                   "name",                     Text,       required) \
  X(NotEnforceHostnames,    "not-enforce-hostnames",    Bool,       optional) \
  X(NotRequireCn,           "not-require-cn",           Bool,       optional) \
  X(OrganizationalUnits,    "organizational-units",     Text,       optional) \
  X(Organizations,          "organizations",            Text,       optional) \
  X(PostalCode,             "postal-code",              Text,       optional) \
  X(ProtectCertificates,    "protect-certificates",     Bool,       optional) \
  X(Province,               "province",                 Text,       optional) \
  X(ScheduledRenew,         "scheduled-renew",          Int64,      optional) \
  X(ServerFlag,             "server-flag",              Bool,       optional) \
  X(SignerKeyName,          "signer-key-name",          Text,       optional) \
  X(StreetAddress,          "street-address",           Text,       optional) \
  X(Tag,                    "tag",                      List<Text>, optional) \
  X(Token,                  "token",                    Text,       optional) \
  X(Ttl,                    "ttl",                      Text,       required) \
  X(UidToken,               "uid-token",                Text,       optional)
QV_RECORD(CreatePKICertIssuer)

}  // namespace quorvane
