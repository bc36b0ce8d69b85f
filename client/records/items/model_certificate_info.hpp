/*
 * Declares one certificate of a chain, as held in the certificate_chain list of
 * CertificateChainInfo. Issuer and subject share the Name record, and the extensions are a list of
 * Extension records. The fields are all optional, so a certificate with only some of its parts
 * filled in can still be represented.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_extension.hpp"
#include "quorvane/records/items/model_name.hpp"

namespace quorvane {

// One certificate of a chain, by the fields of an X.509 certificate.
#define QV_FIELDS_CertificateInfo(X)                                                \
  X(ExtKeyUsage,            "ExtKeyUsage",               List<Int64>,     optional) \
  X(KeyUsage,               "KeyUsage",                  Int64,           optional) \
  X(CrlDistributionPoints,  "crl_distribution_points",   List<Text>,      optional) \
  X(DnsNames,               "dns_names",                 List<Text>,      optional) \
  X(EmailAddresses,         "email_addresses",           List<Text>,      optional) \
  X(Extensions,             "extensions",                List<Extension>, optional) \
  X(IpAddresses,            "ip_addresses",              List<Text>,      optional) \
  X(IsCa,                   "is_ca",                     Bool,            optional) \
  X(Issuer,                 "issuer",                    Name,            optional) \
  X(IssuingCertificateUrl,  "issuing_certificate_url",   List<Text>,      optional) \
  X(KeySize,                "key_size",                  Int64,           optional) \
  X(NotAfter,               "not_after",                 DateTime,        optional) \
  X(NotBefore,              "not_before",                DateTime,        optional) \
  X(OcspServer,             "ocsp_server",               List<Text>,      optional) \
  X(PublicKeyAlgorithmName, "public_key_algorithm_name", Text,            optional) \
  X(SerialNumber,           "serial_number",             Text,            optional) \
  X(Sha1Fingerprint,        "sha_1_fingerprint",         Text,            optional) \
  X(Sha256Fingerprint,      "sha_256_fingerprint",       Text,            optional) \
  X(Signature,              "signature",                 Text,            optional) \
  X(SignatureAlgorithmName, "signature_algorithm_name",  Text,            optional) \
  X(Subject,                "subject",                   Name,            optional) \
  X(SubjectPublicKey,       "subject_public_key",        Text,            optional) \
  X(Uris,                   "uris",                      List<Text>,      optional) \
  X(Version,                "version",                   Int64,           optional)
// ExtKeyUsage and KeyUsage have mixed-case quoted names while the rest use snake case, so don't
// bring them into line with their neighbours. The fingerprint names set the number off with
// underscores: Sha1Fingerprint goes with sha_1_fingerprint, not sha1_fingerprint. Key usage in
// X.509 is a set of bits, which one Int64 can carry, whereas extended usages form an open set and
// are kept as a list.
QV_RECORD(CertificateInfo)

}  // namespace quorvane
