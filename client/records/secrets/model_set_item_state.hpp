#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that sets the state of an item.
#define QV_FIELDS_SetItemState(X)                   \
  X(DesiredState, "desired-state", Text,  required) \
  X(Json,         "json",          Bool,  optional) \
  X(Name,         "name",          Text,  required) \
  X(Token,        "token",         Text,  optional) \
  X(UidToken,     "uid-token",     Text,  optional) \
  X(Version,      "version",       Int32, optional)
QV_RECORD(SetItemState)

}  // namespace quorvane
