#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an item update: whether the item was updated.
#define QV_FIELDS_UpdateItemOutput(X)   \
  X(Updated, "updated", Bool, optional)
QV_RECORD(UpdateItemOutput)

}  // namespace quorvane
