#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_active_directory_payload.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"

namespace quorvane {

// A stored migration from Active Directory: its common part and its source's settings.
#define QV_FIELDS_ActiveDirectoryMigration(X)             \
  X(General, "general", MigrationGeneral,       optional) \
  X(Payload, "payload", ActiveDirectoryPayload, optional)
QV_RECORD(ActiveDirectoryMigration)

}  // namespace quorvane
