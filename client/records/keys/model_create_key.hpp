#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to create a key item.
#define QV_FIELDS_CreateKey(X)                                                               \
  X(Alg,                           "alg",                              Text,       required) \
  X(CertificateCommonName,         "certificate-common-name",          Text,       optional) \
  X(CertificateCountry,            "certificate-country",              Text,       optional) \
  X(CertificateDigestAlgo,         "certificate-digest-algo",          Text,       optional) \
  X(CertificateLocality,           "certificate-locality",             Text,       optional) \
  X(CertificateOrganization,       "certificate-organization",         Text,       optional) \
  X(CertificateProvince,           "certificate-province",             Text,       optional) \
  X(CertificateTtl,                "certificate-ttl",                  Int64,      optional) \
  X(ConfFileData,                  "conf-file-data",                   Text,       optional) \
  X(CustomerFrgId,                 "customer-frg-id",                  Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(GenerateSelfSignedCertificate, "generate-self-signed-certificate", Bool,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(Metadata,                      "metadata",                         Text,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(SplitLevel,                    "split-level",                      Int64,      optional) \
  X(Tag,                           "tag",                              List<Text>, optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional)
QV_RECORD(CreateKey)

}  // namespace quorvane
