#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that removes the sync of a rotated secret to a secrets connector.
#define QV_FIELDS_RotatedSecretDeleteSync(X) \
  X(Json,     "json",      Bool, optional)   \
  X(Name,     "name",      Text, required)   \
  X(Token,    "token",     Text, optional)   \
  X(UidToken, "uid-token", Text, optional)   \
  X(WexlName, "wexl-name", Text, required)
QV_RECORD(RotatedSecretDeleteSync)

}  // namespace quorvane
