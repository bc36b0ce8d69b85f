#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the ACME accounts of a certificate issuer.
#define QV_FIELDS_ListAcmeAccounts(X)                   \
  X(CertIssuerName, "cert-issuer-name", Text, required) \
  X(Json,           "json",             Bool, optional) \
  X(Token,          "token",            Text, optional) \
  X(UidToken,       "uid-token",        Text, optional)
QV_RECORD(ListAcmeAccounts)

}  // namespace quorvane
