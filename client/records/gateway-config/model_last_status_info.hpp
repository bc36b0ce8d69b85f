#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-config/model_migration_status.hpp"

namespace quorvane {

// The gateway's last status; the producers' errors are any JSON value, written whenever held,
// also as null (Has is false for null).
#define QV_FIELDS_LastStatusInfo(X)                                                                 \
  X(MigrationsStatus,              "migrations_status",                  MigrationStatus, optional) \
  X(ProducersErrors,               "producers_errors",                   Any,             nullable) \
  X(WasMigrationsCopiedToNewTable, "was_migrations_copied_to_new_table", Bool,            optional)
QV_RECORD(LastStatusInfo)

}  // namespace quorvane
