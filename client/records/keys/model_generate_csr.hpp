#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for a certificate signing request made with a key of the service.
#define QV_FIELDS_GenerateCsr(X)                             \
  X(Alg,              "alg",                Text,  optional) \
  X(AltNames,         "alt-names",          Text,  optional) \
  X(CertificateType,  "certificate-type",   Text,  optional) \
  X(City,             "city",               Text,  optional) \
  X(CommonName,       "common-name",        Text,  required) \
  X(Country,          "country",            Text,  optional) \
  X(Critical,         "critical",           Bool,  optional) \
  X(Dep,              "dep",                Text,  optional) \
  X(EmailAddresses,   "email-addresses",    Text,  optional) \
  X(ExportPrivateKey, "export-private-key", Bool,  optional) \
  X(GenerateKey,      "generate-key",       Bool,  optional) \
  X(IpAddresses,      "ip-addresses",       Text,  optional) \
  X(Json,             "json",               Bool,  optional) \
  X(KeyType,          "key-type",           Text,  required) \
  X(Name,             "name",               Text,  required) \
  X(Org,              "org",                Text,  optional) \
  X(SplitLevel,       "split-level",        Int64, optional) \
  X(State,            "state",              Text,  optional) \
  X(Token,            "token",              Text,  optional) \
  X(UidToken,         "uid-token",          Text,  optional) \
  X(UriSans,          "uri-sans",           Text,  optional)
QV_RECORD(GenerateCsr)

}  // namespace quorvane
