#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The alias lookup request.
#define QV_FIELDS_AliasDetails(X)                         \
  X(AccountAlias,   "account-alias",    Text, required) \
  X(AuthMethodName, "auth-method-name", Text, required) \
  X(Json,           "json",             Bool, optional)
QV_RECORD(AliasDetails)

}  // namespace quorvane
