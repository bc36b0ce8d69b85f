#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that revokes a producer's temporary users.
#define QV_FIELDS_GatewayRevokeTmpUsers(X)      \
  X(Host,       "host",         Text, optional) \
  X(Json,       "json",         Bool, optional) \
  X(Name,       "name",         Text, required) \
  X(RevokeAll,  "revoke-all",   Bool, optional) \
  X(SoftDelete, "soft-delete",  Bool, optional) \
  X(TmpCredsId, "tmp-creds-id", Text, optional) \
  X(Token,      "token",        Text, optional) \
  X(UidToken,   "uid-token",    Text, optional)
QV_RECORD(GatewayRevokeTmpUsers)

}  // namespace quorvane
