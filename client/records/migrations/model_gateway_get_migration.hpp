#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the gateway's stored migrations, optionally naming one.
#define QV_FIELDS_GatewayGetMigration(X)   \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetMigration)

}  // namespace quorvane
