#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that stores a new certificate item.
#define QV_FIELDS_CreateCertificate(X)                              \
  X(CertificateData,   "certificate-data",    Text,       optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(Format,            "format",              Text,       optional) \
  X(Json,              "json",                Bool,       optional) \
  X(Key,               "key",                 Text,       optional) \
  X(KeyData,           "key-data",            Text,       optional) \
  X(Metadata,          "metadata",            Text,       optional) \
  X(Name,              "name",                Text,       required) \
  X(Tags,              "tags",                List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
QV_RECORD(CreateCertificate)

}  // namespace quorvane
