#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to reset the access key of an auth method.
#define QV_FIELDS_ResetAccessKey(X)        \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(ResetAccessKey)

}  // namespace quorvane
