#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the account's settings.
#define QV_FIELDS_GetAccountSettings(X)    \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GetAccountSettings)

}  // namespace quorvane
