#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists remote-access sessions, by resource and status types.
#define QV_FIELDS_ListSRASessions(X)                     \
  X(Json,         "json",          Bool,       optional) \
  X(ResourceType, "resource-type", List<Text>, optional) \
  X(StatusType,   "status-type",   List<Text>, optional) \
  X(Token,        "token",         Text,       optional) \
  X(UidToken,     "uid-token",     Text,       optional)
QV_RECORD(ListSRASessions)

}  // namespace quorvane
