#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// Counts of the items of a migration: failed, migrated, skipped, updated and in all.
#define QV_FIELDS_MigrationItems(X)        \
  X(Failed,   "failed",   Int64, optional) \
  X(Migrated, "migrated", Int64, optional) \
  X(Skipped,  "skipped",  Int64, optional) \
  X(Total,    "total",    Int64, optional) \
  X(Updated,  "updated",  Int64, optional)
QV_RECORD(MigrationItems)

}  // namespace quorvane
