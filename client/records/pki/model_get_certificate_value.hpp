#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the certificate and private key of a certificate item.
#define QV_FIELDS_GetCertificateValue(X)                 \
  X(CertIssuerName, "cert-issuer-name", Text,  optional) \
  X(DisplayId,      "display-id",       Text,  optional) \
  X(IgnoreCache,    "ignore-cache",     Text,  optional) \
  X(IssuanceToken,  "issuance-token",   Text,  optional) \
  X(Json,           "json",             Bool,  optional) \
  X(Name,           "name",             Text,  optional) \
  X(Token,          "token",            Text,  optional) \
  X(UidToken,       "uid-token",        Text,  optional) \
  X(Version,        "version",          Int32, optional)
QV_RECORD(GetCertificateValue)

}  // namespace quorvane
