#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an item deletion.
#define QV_FIELDS_DeleteItemOutput(X)                      \
  X(DeletionDate,   "deletion_date",   DateTime, optional) \
  X(ItemId,         "item_id",         Int64,    optional) \
  X(ItemName,       "item_name",       Text,     optional) \
  X(VersionDeleted, "version_deleted", Int32,    optional)
QV_RECORD(DeleteItemOutput)

}  // namespace quorvane
