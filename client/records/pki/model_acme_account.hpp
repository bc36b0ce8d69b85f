#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One ACME account.
#define QV_FIELDS_AcmeAccount(X)             \
  X(AccountId, "account_id", Text, optional) \
  X(KeyDigest, "key_digest", Text, optional) \
  X(Status,    "status",     Text, optional)
QV_RECORD(AcmeAccount)

}  // namespace quorvane
