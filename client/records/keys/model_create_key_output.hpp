#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a key creation: the new item's ids and the fragment results.
#define QV_FIELDS_CreateKeyOutput(X)                            \
  X(DisplayId,       "display_id",       Text,        optional) \
  X(FragmentResults, "fragment_results", List<Int64>, optional) \
  X(ItemId,          "item_id",          Int64,       optional)
QV_RECORD(CreateKeyOutput)

}  // namespace quorvane
