#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One line of a batch tokenization or detokenization.
#define QV_FIELDS_BatchTokenizationRequestLine(X) \
  X(Data,   "data",    Text,  optional)           \
  X(ItemId, "item_id", Int64, optional)           \
  X(Tweak,  "tweak",   Text,  optional)
QV_RECORD(BatchTokenizationRequestLine)

}  // namespace quorvane
