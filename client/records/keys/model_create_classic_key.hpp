#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to create a classic key item.
#define QV_FIELDS_CreateClassicKey(X)                                                        \
  X(Alg,                           "alg",                              Text,       required) \
  X(AutoRotate,                    "auto-rotate",                      Text,       optional) \
  X(CertFileData,                  "cert-file-data",                   Text,       optional) \
  X(CertificateCommonName,         "certificate-common-name",          Text,       optional) \
  X(CertificateCountry,            "certificate-country",              Text,       optional) \
  X(CertificateDigestAlgo,         "certificate-digest-algo",          Text,       optional) \
  X(CertificateFormat,             "certificate-format",               Text,       optional) \
  X(CertificateLocality,           "certificate-locality",             Text,       optional) \
  X(CertificateOrganization,       "certificate-organization",         Text,       optional) \
  X(CertificateProvince,           "certificate-province",             Text,       optional) \
  X(CertificateTtl,                "certificate-ttl",                  Int64,      optional) \
  X(ConfFileData,                  "conf-file-data",                   Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(ExpirationEventIn,             "expiration-event-in",              List<Text>, optional) \
  X(GenerateSelfSignedCertificate, "generate-self-signed-certificate", Bool,       optional) \
  X(GpgAlg,                        "gpg-alg",                          Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(KeyData,                       "key-data",                         Text,       optional) \
  X(Metadata,                      "metadata",                         Text,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(ProtectionKeyName,             "protection-key-name",              Text,       optional) \
  X(RotationEventIn,               "rotation-event-in",                List<Text>, optional) \
  X(RotationInterval,              "rotation-interval",                Text,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional)
QV_RECORD(CreateClassicKey)

}  // namespace quorvane
