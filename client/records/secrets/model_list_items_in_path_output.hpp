#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_item.hpp"

namespace quorvane {

// The answer to an item listing: items, folders and paging.
#define QV_FIELDS_ListItemsInPathOutput(X)       \
  X(Folders,  "folders",   List<Text>, optional) \
  X(HasNext,  "has_next",  Bool,       optional) \
  X(Items,    "items",     List<Item>, optional) \
  X(NextPage, "next_page", Text,       optional)
QV_RECORD(ListItemsInPathOutput)

}  // namespace quorvane
