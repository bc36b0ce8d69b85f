#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A request to have an SSH certificate issuer issue a certificate for a user.
#define QV_FIELDS_GetSSHCertificate(X)                                \
  X(CertIssuerName,       "cert-issuer-name",        Text,  required) \
  X(CertUsername,         "cert-username",           Text,  required) \
  X(Json,                 "json",                    Bool,  optional) \
  X(LegacySigningAlgName, "legacy-signing-alg-name", Bool,  optional) \
  X(PublicKeyData,        "public-key-data",         Text,  optional) \
  X(Token,                "token",                   Text,  optional) \
  X(Ttl,                  "ttl",                     Int64, optional) \
  X(UidToken,             "uid-token",               Text,  optional)
QV_RECORD(GetSSHCertificate)

}  // namespace quorvane
