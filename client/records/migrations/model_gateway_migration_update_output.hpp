#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a migration's update: the migration's name.
#define QV_FIELDS_GatewayMigrationUpdateOutput(X)    \
  X(MigrationName, "migration_name", Text, optional)
QV_RECORD(GatewayMigrationUpdateOutput)

}  // namespace quorvane
