#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the time to live of a dynamic secret's temporary credentials.
#define QV_FIELDS_DynamicSecretTmpCredsUpdate(X) \
  X(Host,       "host",         Text,  required) \
  X(Json,       "json",         Bool,  optional) \
  X(Name,       "name",         Text,  required) \
  X(NewTtlMin,  "new-ttl-min",  Int64, required) \
  X(TmpCredsId, "tmp-creds-id", Text,  required) \
  X(Token,      "token",        Text,  optional) \
  X(UidToken,   "uid-token",    Text,  optional)
QV_RECORD(DynamicSecretTmpCredsUpdate)

}  // namespace quorvane
