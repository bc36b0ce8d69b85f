#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A request to have a PKI certificate issuer issue a certificate, for a CSR or for a key and names.
#define QV_FIELDS_GetPKICertificate(X)                       \
  X(AltNames,         "alt-names",          Text,  optional) \
  X(CertIssuerName,   "cert-issuer-name",   Text,  required) \
  X(CommonName,       "common-name",        Text,  optional) \
  X(CsrDataBase64,    "csr-data-base64",    Text,  optional) \
  X(ExtendedKeyUsage, "extended-key-usage", Text,  optional) \
  X(ExtraExtensions,  "extra-extensions",   Text,  optional) \
  X(Json,             "json",               Bool,  optional) \
  X(KeyDataBase64,    "key-data-base64",    Text,  optional) \
  X(MaxPathLen,       "max-path-len",       Int64, optional) \
  X(Token,            "token",              Text,  optional) \
  X(Ttl,              "ttl",                Text,  optional) \
  X(UidToken,         "uid-token",          Text,  optional) \
  X(UriSans,          "uri-sans",           Text,  optional)
QV_RECORD(GetPKICertificate)

}  // namespace quorvane
