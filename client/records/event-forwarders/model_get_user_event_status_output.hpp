#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The status of the last user event of a type about one item.
#define QV_FIELDS_GetUserEventStatusOutput(X)               \
  X(AccessStatus,   "access_status",    Text,     optional) \
  X(EventCreatedAt, "event_created_at", DateTime, optional) \
  X(Status,         "status",           Text,     optional)
QV_RECORD(GetUserEventStatusOutput)

}  // namespace quorvane
