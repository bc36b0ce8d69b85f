#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one allowed-access entry.
#define QV_FIELDS_GatewayDeleteAllowedAccess(X) \
  X(Json,     "json",      Bool, optional)      \
  X(Name,     "name",      Text, required)      \
  X(Token,    "token",     Text, optional)      \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayDeleteAllowedAccess)

}  // namespace quorvane
