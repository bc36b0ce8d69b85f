#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_item.hpp"

namespace quorvane {

// A list of item descriptions with its paging fields.
#define QV_FIELDS_ListItemsOutput(X)             \
  X(HasNext,  "has_next",  Bool,       optional) \
  X(Items,    "items",     List<Item>, optional) \
  X(NextPage, "next_page", Text,       optional)
QV_RECORD(ListItemsOutput)

}  // namespace quorvane
