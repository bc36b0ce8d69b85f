#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the status of the last user event of a type about one item.
#define QV_FIELDS_GetLastUserEventStatus(X)      \
  X(EventSource, "event-source", Text, optional) \
  X(EventType,   "event-type",   Text, required) \
  X(ItemName,    "item-name",    Text, required) \
  X(ItemType,    "item-type",    Text, required) \
  X(Json,        "json",         Bool, optional) \
  X(TimeBack,    "time-back",    Text, optional) \
  X(Token,       "token",        Text, optional) \
  X(UidToken,    "uid-token",    Text, optional)
QV_RECORD(GetLastUserEventStatus)

}  // namespace quorvane
