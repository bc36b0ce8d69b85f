/*
 * Declares the record that gathers a certificate item's chain, issuer references, dates and
 * renewal settings. ItemGeneralInfo embeds it as certificate_chain_info. The chain is a list of
 * CertificateInfo records, while certificate_pem sits beside it as one text. The nested record
 * types come from the headers included first, because the field list names them.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_certificate_expiration_event.hpp"
#include "quorvane/records/items/model_certificate_info.hpp"
#include "quorvane/records/items/model_null_string.hpp"

namespace quorvane {

// A certificate item's chain and issuance state.
#define QV_FIELDS_CertificateChainInfo(X)                                                                           \
  X(AutoRenewCertificate,          "auto_renew_certificate",            Bool,                             optional) \
  X(CertificateChain,              "certificate_chain",                 List<CertificateInfo>,            optional) \
  X(CertificateFormat,             "certificate_format",                Text,                             optional) \
  X(CertificateHasPrivateKey,      "certificate_has_private_key",       Bool,                             optional) \
  X(CertificateIssuerGwClusterId,  "certificate_issuer_gw_cluster_id",  Int64,                            optional) \
  X(CertificateIssuerGwClusterUrl, "certificate_issuer_gw_cluster_url", Text,                             optional) \
  X(CertificateIssuerItemId,       "certificate_issuer_item_id",        Int64,                            optional) \
  X(CertificateIssuerName,         "certificate_issuer_name",           Text,                             optional) \
  X(CertificatePem,                "certificate_pem",                   Text,                             optional) \
  X(CertificateStatus,             "certificate_status",                Text,                             optional) \
  X(CommonName,                    "common_name",                       Text,                             optional) \
  X(ErrorMessage,                  "error_message",                     Text,                             optional) \
  X(ExpirationDate,                "expiration_date",                   DateTime,                         optional) \
  X(ExpirationEvents,              "expiration_events",                 List<CertificateExpirationEvent>, optional) \
  X(ExternalCaId,                  "external_ca_id",                    NullString,                       optional) \
  X(IssuanceStatus,                "issuance_status",                   Text,                             optional) \
  X(NotBefore,                     "not_before",                        DateTime,                         optional) \
  X(RenewBeforeExpirationInDays,   "renew_before_expiration_in_days",   Int64,                            optional)
// external_ca_id is a NullString and not a plain Text, so absence has two levels: the field may be
// missing, and a present one still carries its own Valid flag, which has to be checked before
// String is used. The renewal lead is named in days, whereas an entry of expiration_events counts
// seconds. A lead of 30 days equals 30 * 86400 = 2592000 seconds, so convert before comparing the
// two.
QV_RECORD(CertificateChainInfo)

}  // namespace quorvane
