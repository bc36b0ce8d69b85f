#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"
#include "quorvane/records/migrations/model_one_password_payload.hpp"

namespace quorvane {

// A stored migration from 1Password: its common part and its source's settings.
#define QV_FIELDS_OnePasswordMigration(X)             \
  X(General, "general", MigrationGeneral,   optional) \
  X(Payload, "payload", OnePasswordPayload, optional)
QV_RECORD(OnePasswordMigration)

}  // namespace quorvane
