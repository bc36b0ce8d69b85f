#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_migrations_config_part.hpp"

namespace quorvane {

// The answer to the migration list: the stored migrations under "body".
#define QV_FIELDS_GatewayMigrationListOutput(X)   \
  X(Body, "body", MigrationsConfigPart, optional)
QV_RECORD(GatewayMigrationListOutput)

}  // namespace quorvane
