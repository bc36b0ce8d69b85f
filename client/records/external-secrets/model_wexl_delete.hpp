#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes a secret behind a universal secrets connector.
#define QV_FIELDS_WexlDelete(X)             \
  X(Json,      "json",      Bool, optional) \
  X(Namespace, "namespace", Text, optional) \
  X(SecretId,  "secret-id", Text, required) \
  X(Token,     "token",     Text, optional) \
  X(UidToken,  "uid-token", Text, optional) \
  X(WexlName,  "wexl-name", Text, required)
QV_RECORD(WexlDelete)

}  // namespace quorvane
