#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a migration's synchronisation: the migration's name.
#define QV_FIELDS_GatewayMigrationSyncOutput(X)      \
  X(MigrationName, "migration_name", Text, optional)
QV_RECORD(GatewayMigrationSyncOutput)

}  // namespace quorvane
