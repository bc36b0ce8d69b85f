#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the gateway's stored migrations.
#define QV_FIELDS_GatewayListMigration(X)  \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayListMigration)

}  // namespace quorvane
