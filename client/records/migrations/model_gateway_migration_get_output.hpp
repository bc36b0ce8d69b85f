#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_migrations_config_part.hpp"

namespace quorvane {

// The answer to a migration read: the stored migrations under "body".
#define QV_FIELDS_GatewayMigrationGetOutput(X)    \
  X(Body, "body", MigrationsConfigPart, optional)
QV_RECORD(GatewayMigrationGetOutput)

}  // namespace quorvane
