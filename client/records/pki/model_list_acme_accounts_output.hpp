#pragma once
#include "client/record.hpp"
#include "client/records/pki/model_acme_account.hpp"

namespace quorvane {

// The ACME accounts of a certificate issuer.
#define QV_FIELDS_ListAcmeAccountsOutput(X)            \
  X(Accounts, "accounts", List<AcmeAccount>, optional)
QV_RECORD(ListAcmeAccountsOutput)

}  // namespace quorvane
