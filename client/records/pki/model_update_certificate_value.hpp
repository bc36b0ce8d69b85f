#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that writes new data and settings into a certificate item.
#define QV_FIELDS_UpdateCertificateValue(X)                         \
  X(AddTag,            "add-tag",             List<Text>, optional) \
  X(CertificateData,   "certificate-data",    Text,       optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(Format,            "format",              Text,       optional) \
  X(Json,              "json",                Bool,       optional) \
  X(KeepPrevVersion,   "keep-prev-version",   Text,       optional) \
  X(Key,               "key",                 Text,       optional) \
  X(KeyData,           "key-data",            Text,       optional) \
  X(Metadata,          "metadata",            Text,       optional) \
  X(Name,              "name",                Text,       required) \
  X(RmTag,             "rm-tag",              List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
QV_RECORD(UpdateCertificateValue)

}  // namespace quorvane
