#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/pki/model_acme_account.hpp"

namespace quorvane {

// The ACME accounts of a certificate issuer.
#define QV_FIELDS_ListAcmeAccountsOutput(X)            \
  X(Accounts, "accounts", List<AcmeAccount>, optional)
QV_RECORD(ListAcmeAccountsOutput)

}  // namespace quorvane
