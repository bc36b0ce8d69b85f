#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The part of a stored migration common to every source kind.
#define QV_FIELDS_MigrationGeneral(X)                \
  X(Id,            "id",             Text, optional) \
  X(LastMigration, "last_migration", Text, optional) \
  X(Name,          "name",           Text, optional) \
  X(NewName,       "new_name",       Text, optional) \
  X(Prefix,        "prefix",         Text, optional) \
  X(ProtectionKey, "protection_key", Text, optional) \
  X(Status,        "status",         Text, optional) \
  X(Type,          "type",           Text, optional)
QV_RECORD(MigrationGeneral)

}  // namespace quorvane
