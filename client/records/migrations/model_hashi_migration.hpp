#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_hashi_payload.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"

namespace quorvane {

// A stored migration from HashiCorp Vault: its common part and its source's settings.
#define QV_FIELDS_HashiMigration(X)                 \
  X(General, "general", MigrationGeneral, optional) \
  X(Payload, "payload", HashiPayload,     optional)
QV_RECORD(HashiMigration)

}  // namespace quorvane
