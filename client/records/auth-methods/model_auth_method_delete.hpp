#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one auth method.
// "name" is always sent, as "" when never set.
#define QV_FIELDS_AuthMethodDelete(X)      \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(AuthMethodDelete)

}  // namespace quorvane
