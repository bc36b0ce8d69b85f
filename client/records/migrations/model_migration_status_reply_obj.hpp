#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_migration_items.hpp"

namespace quorvane {

// The status report of one migration: its state, times (texts as the service sends them),
// counts of migrated items, rotated secrets and targets, last error and last message.
#define QV_FIELDS_MigrationStatusReplyObj(X)                            \
  X(Computers,         "computers",           Int64,          optional) \
  X(DurationTime,      "duration_time",       Text,           optional) \
  X(Error,             "error",               Text,           optional) \
  X(LastStatusMessage, "last_status_message", Text,           optional) \
  X(MaxNameLength,     "max_name_length",     Int64,          optional) \
  X(MaxValueLength,    "max_value_length",    Int64,          optional) \
  X(MigrationId,       "migration_id",        Text,           optional) \
  X(MigrationItems,    "migration_items",     MigrationItems, optional) \
  X(MigrationName,     "migration_name",      Text,           optional) \
  X(MigrationState,    "migration_state",     Text,           optional) \
  X(MigrationType,     "migration_type",      Text,           optional) \
  X(MigrationTypeName, "migration_type_name", Text,           optional) \
  X(RotatedSecrets,    "rotated_secrets",     MigrationItems, optional) \
  X(StartTime,         "start_time",          Text,           optional) \
  X(Targets,           "targets",             MigrationItems, optional)
QV_RECORD(MigrationStatusReplyObj)

}  // namespace quorvane
