/*
 * Declares an item's issuer settings: a type text, a maximum lifetime and a nested record each for
 * PKI and SSH. Item and ItemGeneralInfo both embed it, under different quoted names.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_pki_certificate_issue_details.hpp"
#include "quorvane/records/items/model_ssh_certificate_issue_details.hpp"

namespace quorvane {

// The certificate-issuer settings of an item.
#define QV_FIELDS_CertificateIssueInfo(X)                                                  \
  X(CertIssuerType,       "cert_issuer_type",        Text,                       optional) \
  X(MaxTtl,               "max_ttl",                 Int64,                      optional) \
  X(PkiCertIssuerDetails, "pki_cert_issuer_details", PKICertificateIssueDetails, optional) \
  X(SshCertIssuerDetails, "ssh_cert_issuer_details", SSHCertificateIssueDetails, optional)
// Both detail records are optional and the list doesn't tie either to cert_issuer_type, so test
// that the one wanted is present.
QV_RECORD(CertificateIssueInfo)

}  // namespace quorvane
