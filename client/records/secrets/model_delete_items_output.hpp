#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a deletion of several items: deleted and failed items.
#define QV_FIELDS_DeleteItemsOutput(X)                                \
  X(DeletedItems,       "deleted_items",        List<Text>, optional) \
  X(FailedDeletedItems, "failed_deleted_items", Map<Text>,  optional) \
  X(Path,               "path",                 Text,       optional)
QV_RECORD(DeleteItemsOutput)

}  // namespace quorvane
