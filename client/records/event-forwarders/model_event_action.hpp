#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that performs an action on one event; an id never set is written as 0.
#define QV_FIELDS_EventAction(X)            \
  X(Action,   "action",    Text,  required) \
  X(EventId,  "event-id",  Int64, required) \
  X(Json,     "json",      Bool,  optional) \
  X(Token,    "token",     Text,  optional) \
  X(UidToken, "uid-token", Text,  optional)
QV_RECORD(EventAction)

}  // namespace quorvane
