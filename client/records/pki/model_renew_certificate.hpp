#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that renews a certificate the service holds.
#define QV_FIELDS_RenewCertificate(X)                    \
  X(CertIssuerName, "cert-issuer-name", Text,  optional) \
  X(GenerateKey,    "generate-key",     Bool,  optional) \
  X(ItemId,         "item-id",          Int64, optional) \
  X(Json,           "json",             Bool,  optional) \
  X(Name,           "name",             Text,  optional) \
  X(Token,          "token",            Text,  optional) \
  X(UidToken,       "uid-token",        Text,  optional)
QV_RECORD(RenewCertificate)

}  // namespace quorvane
