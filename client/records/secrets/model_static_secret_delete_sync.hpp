#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that removes the synchronisation of a static secret with a connector.
#define QV_FIELDS_StaticSecretDeleteSync(X) \
  X(Json,     "json",      Bool, optional)  \
  X(Name,     "name",      Text, required)  \
  X(Token,    "token",     Text, optional)  \
  X(UidToken, "uid-token", Text, optional)  \
  X(WexlName, "wexl-name", Text, required)
QV_RECORD(StaticSecretDeleteSync)

}  // namespace quorvane
