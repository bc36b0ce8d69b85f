#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that revokes a dynamic secret's temporary credentials.
#define QV_FIELDS_DynamicSecretTmpCredsDelete(X) \
  X(Host,       "host",         Text, optional)  \
  X(Json,       "json",         Bool, optional)  \
  X(Name,       "name",         Text, required)  \
  X(RevokeAll,  "revoke-all",   Bool, optional)  \
  X(SoftDelete, "soft-delete",  Bool, optional)  \
  X(TmpCredsId, "tmp-creds-id", Text, optional)  \
  X(Token,      "token",        Text, optional)  \
  X(UidToken,   "uid-token",    Text, optional)
QV_RECORD(DynamicSecretTmpCredsDelete)

}  // namespace quorvane
