/*
 * Describes a flat record that AuthMethodAccessInfo holds under "cert_access_rules", made up of
 * eight text lists and two single texts.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of a certificate auth method.
#define QV_FIELDS_CertAccessRules(X)                                              \
  X(AllowedCors,              "allowed_cors",               List<Text>, optional) \
  X(BoundCommonNames,         "bound_common_names",         List<Text>, optional) \
  X(BoundDnsSans,             "bound_dns_sans",             List<Text>, optional) \
  X(BoundEmailSans,           "bound_email_sans",           List<Text>, optional) \
  X(BoundExtensions,          "bound_extensions",           List<Text>, optional) \
  X(BoundOrganizationalUnits, "bound_organizational_units", List<Text>, optional) \
  X(BoundUriSans,             "bound_uri_sans",             List<Text>, optional) \
  X(Certificate,              "certificate",                Text,       optional) \
  X(RevokedCertIds,           "revoked_cert_ids",           List<Text>, optional) \
  X(UniqueIdentifier,         "unique_identifier",          Text,       optional)
// Subject alternative names are split by kind into DNS, e-mail and URI lists, so a value such as
// "host.example" belongs in BoundDnsSans and not in BoundUriSans. Certificate is one Text, not a
// list.
QV_RECORD(CertAccessRules)

}  // namespace quorvane
