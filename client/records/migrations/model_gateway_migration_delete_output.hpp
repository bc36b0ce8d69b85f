#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a migration's deletion: the deleted migration's ID.
#define QV_FIELDS_GatewayMigrationDeleteOutput(X) \
  X(MigrationId, "migration_id", Text, optional)
QV_RECORD(GatewayMigrationDeleteOutput)

}  // namespace quorvane
