#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the status report of one migration, named by its ID, its name or both.
#define QV_FIELDS_GatewayStatusMigration(X) \
  X(Id,       "id",        Text, optional)  \
  X(Json,     "json",      Bool, optional)  \
  X(Name,     "name",      Text, optional)  \
  X(Token,    "token",     Text, optional)  \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayStatusMigration)

}  // namespace quorvane
