#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for a Kubernetes client certificate and key from a certificate issuer.
#define QV_FIELDS_GetKubeExecCreds(X)                        \
  X(AltNames,         "alt-names",          Text,  optional) \
  X(ApiVersion,       "api-version",        Text,  optional) \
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
QV_RECORD(GetKubeExecCreds)

}  // namespace quorvane
