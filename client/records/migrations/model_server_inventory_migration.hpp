#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"
#include "quorvane/records/migrations/model_server_inventory_payload.hpp"

namespace quorvane {

// A stored migration from a server inventory: its common part and its source's settings.
#define QV_FIELDS_ServerInventoryMigration(X)             \
  X(General, "general", MigrationGeneral,       optional) \
  X(Payload, "payload", ServerInventoryPayload, optional)
QV_RECORD(ServerInventoryMigration)

}  // namespace quorvane
