#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a migration's creation: the migration's name.
#define QV_FIELDS_GatewayMigrationCreateOutput(X)    \
  X(MigrationName, "migration_name", Text, optional)
QV_RECORD(GatewayMigrationCreateOutput)

}  // namespace quorvane
