#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a secret behind a universal secrets connector.
#define QV_FIELDS_WexlGet(X)                 \
  X(Json,      "json",       Bool, optional) \
  X(Namespace, "namespace",  Text, optional) \
  X(SecretId,  "secret-id",  Text, required) \
  X(Token,     "token",      Text, optional) \
  X(UidToken,  "uid-token",  Text, optional) \
  X(WexlName,  "wexl-name",  Text, required) \
  X(VersionId, "version-id", Text, optional)
QV_RECORD(WexlGet)

}  // namespace quorvane
