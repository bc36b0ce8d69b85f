#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to bring an existing RSA key into the service as a key item.
#define QV_FIELDS_UploadRSA(X)                                      \
  X(Alg,               "alg",                 Text,       required) \
  X(CertFileData,      "cert-file-data",      Text,       optional) \
  X(CertificateFormat, "certificate-format",  Text,       optional) \
  X(CustomerFrgId,     "customer-frg-id",     Text,       optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(Metadata,          "metadata",            Text,       optional) \
  X(Name,              "name",                Text,       required) \
  X(Overwrite,         "overwrite",           Text,       optional) \
  X(RsaFileData,       "rsa-file-data",       Text,       optional) \
  X(SplitLevel,        "split-level",         Int64,      optional) \
  X(Tag,               "tag",                 List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
QV_RECORD(UploadRSA)

}  // namespace quorvane
