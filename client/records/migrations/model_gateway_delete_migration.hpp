#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one migration of the gateway, by its ID.
#define QV_FIELDS_GatewayDeleteMigration(X) \
  X(Id,       "id",        Text, required)  \
  X(Json,     "json",      Bool, optional)  \
  X(Token,    "token",     Text, optional)  \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayDeleteMigration)

}  // namespace quorvane
