#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deactivates (or deletes) an ACME account of a certificate issuer.
#define QV_FIELDS_DeactivateAcmeAccount(X)              \
  X(AcmeAccountId,  "acme-account-id",  Text, required) \
  X(CertIssuerName, "cert-issuer-name", Text, required) \
  X(DeleteAccount,  "delete-account",   Bool, optional) \
  X(Json,           "json",             Bool, optional) \
  X(Token,          "token",            Text, optional) \
  X(UidToken,       "uid-token",        Text, optional)
QV_RECORD(DeactivateAcmeAccount)

}  // namespace quorvane
