/*
 * Declares a certificate template's subject parts, digest and lifetime, which ItemGeneralInfo
 * embeds as certificates_template_info.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A certificate template.
#define QV_FIELDS_CertificateTemplateInfo(X)                   \
  X(CommonName,        "common_name",         Text,  optional) \
  X(Country,           "country",             Text,  optional) \
  X(CsrCnfBase64,      "csr_cnf_base_64",     Text,  optional) \
  X(DigestAlgo,        "digest_algo",         Text,  optional) \
  X(Locality,          "locality",            Text,  optional) \
  X(Organization,      "organization",        Text,  optional) \
  X(Province,          "province",            Text,  optional) \
  X(SelfSignedEnabled, "self_signed_enabled", Bool,  optional) \
  X(Ttl,               "ttl",                 Int64, optional)
// The quoted name csr_cnf_base_64 puts an underscore before the number, so csr_cnf_base64 would be
// a different name.
QV_RECORD(CertificateTemplateInfo)

}  // namespace quorvane
