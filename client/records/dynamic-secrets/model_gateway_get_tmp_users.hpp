#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a producer's temporary users.
#define QV_FIELDS_GatewayGetTmpUsers(X)    \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetTmpUsers)

}  // namespace quorvane
