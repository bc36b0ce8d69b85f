#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that synchronises one migration of the gateway, by its name.
#define QV_FIELDS_GatewaySyncMigration(X)    \
  X(Json,      "json",       Bool, optional) \
  X(Name,      "name",       Text, required) \
  X(StartSync, "start-sync", Bool, optional) \
  X(Token,     "token",      Text, optional) \
  X(UidToken,  "uid-token",  Text, optional)
QV_RECORD(GatewaySyncMigration)

}  // namespace quorvane
