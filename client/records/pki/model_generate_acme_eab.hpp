#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for ACME external account binding credentials of a certificate issuer.
#define QV_FIELDS_GenerateAcmeEab(X)                    \
  X(CertIssuerName, "cert-issuer-name", Text, required) \
  X(Json,           "json",             Bool, optional) \
  X(Token,          "token",            Text, optional) \
  X(UidToken,       "uid-token",        Text, optional)
QV_RECORD(GenerateAcmeEab)

}  // namespace quorvane
