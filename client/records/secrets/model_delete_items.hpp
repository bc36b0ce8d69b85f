#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes several items.
#define QV_FIELDS_DeleteItems(X)                 \
  X(Item,     "item",      List<Text>, optional) \
  X(Json,     "json",      Bool,       optional) \
  X(Path,     "path",      Text,       optional) \
  X(Token,    "token",     Text,       optional) \
  X(UidToken, "uid-token", Text,       optional)
QV_RECORD(DeleteItems)

}  // namespace quorvane
