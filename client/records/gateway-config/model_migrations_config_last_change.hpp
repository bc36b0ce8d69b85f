#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The migrations that the last change created, changed and deleted.
#define QV_FIELDS_MigrationsConfigLastChange(X)                    \
  X(ChangedMigrations, "changed_migrations", List<Text>, optional) \
  X(CreatedMigrations, "created_migrations", List<Text>, optional) \
  X(DeletedMigrations, "deleted_migrations", List<Text>, optional)
QV_RECORD(MigrationsConfigLastChange)

}  // namespace quorvane
