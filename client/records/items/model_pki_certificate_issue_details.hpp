#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_certificate_expiration_event.hpp"

namespace quorvane {

// The settings of a PKI certificate issuer.
#define QV_FIELDS_PKICertificateIssueDetails(X)                                                                      \
  X(AcmeEnabled,                   "acme_enabled",                       Bool,                             optional) \
  X(AllowAnyName,                  "allow_any_name",                     Bool,                             optional) \
  X(AllowCopyExtFromCsr,           "allow_copy_ext_from_csr",            Bool,                             optional) \
  X(AllowSubdomains,               "allow_subdomains",                   Bool,                             optional) \
  X(AllowedDomainsList,            "allowed_domains_list",               List<Text>,                       optional) \
  X(AllowedExtraExtensions,        "allowed_extra_extensions",           Map<List<Text>>,                  optional) \
  X(AllowedIpSans,                 "allowed_ip_sans",                    List<Text>,                       optional) \
  X(AllowedUriSans,                "allowed_uri_sans",                   List<Text>,                       optional) \
  X(AutoRenewCertificate,          "auto_renew_certificate",             Bool,                             optional) \
  X(BasicConstraintsValidForNonCa, "basic_constraints_valid_for_non_ca", Bool,                             optional) \
  X(CertificateAuthorityMode,      "certificate_authority_mode",         Text,                             optional) \
  X(ClientFlag,                    "client_flag",                        Bool,                             optional) \
  X(CodeSigningFlag,               "code_signing_flag",                  Bool,                             optional) \
  X(Country,                       "country",                            List<Text>,                       optional) \
  X(CreatePrivateCrl,              "create_private_crl",                 Bool,                             optional) \
  X(CreatePublicCrl,               "create_public_crl",                  Bool,                             optional) \
  X(DestinationPath,               "destination_path",                   Text,                             optional) \
  X(DisableWildcards,              "disable_wildcards",                  Bool,                             optional) \
  X(EnforceHostnames,              "enforce_hostnames",                  Bool,                             optional) \
  X(ExpirationEvents,              "expiration_events",                  List<CertificateExpirationEvent>, optional) \
  X(GwClusterId,                   "gw_cluster_id",                      Int64,                            optional) \
  X(GwClusterUrl,                  "gw_cluster_url",                     Text,                             optional) \
  X(IsCa,                          "is_ca",                              Bool,                             optional) \
  X(KeyBits,                       "key_bits",                           Int64,                            optional) \
  X(KeyType,                       "key_type",                           Text,                             optional) \
  X(KeyUsageList,                  "key_usage_list",                     List<Text>,                       optional) \
  X(Locality,                      "locality",                           List<Text>,                       optional) \
  X(MaxPathLen,                    "max_path_len",                       Int64,                            optional) \
  X(NonCriticalKeyUsage,           "non_critical_key_usage",             Bool,                             optional) \
  X(NotBeforeDuration,             "not_before_duration",                Int64,                            optional) \
  X(OrganizationList,              "organization_list",                  List<Text>,                       optional) \
  X(OrganizationUnitList,          "organization_unit_list",             List<Text>,                       optional) \
  X(PkiIssuerType,                 "pki_issuer_type",                    Text,                             optional) \
  X(PostalCode,                    "postal_code",                        List<Text>,                       optional) \
  X(ProtectGeneratedCertificates,  "protect_generated_certificates",     Bool,                             optional) \
  X(Province,                      "province",                           List<Text>,                       optional) \
  X(RenewBeforeExpirationInDays,   "renew_before_expiration_in_days",    Int64,                            optional) \
  X(RequireCn,                     "require_cn",                         Bool,                             optional) \
  X(ServerFlag,                    "server_flag",                        Bool,                             optional) \
  X(StreetAddress,                 "street_address",                     List<Text>,                       optional)
QV_RECORD(PKICertificateIssueDetails)

}  // namespace quorvane
