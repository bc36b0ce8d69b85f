#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_migration_items.hpp"

namespace quorvane {

// The answer to a migration of personal items: the counts of the items processed.
#define QV_FIELDS_GatewayMigratePersonalItemsOutput(X)           \
  X(MigrationItems, "migration_items", MigrationItems, optional)
QV_RECORD(GatewayMigratePersonalItemsOutput)

}  // namespace quorvane
