#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a user event about one item.
#define QV_FIELDS_CreateUserEvent(X)                              \
  X(Capabilities,     "capabilities",       List<Text>, optional) \
  X(Comment,          "comment",            Text,       optional) \
  X(Description,      "description",        Text,       optional) \
  X(EventSource,      "event-source",       Text,       optional) \
  X(EventType,        "event-type",         Text,       required) \
  X(ItemName,         "item-name",          Text,       required) \
  X(ItemType,         "item-type",          Text,       required) \
  X(Json,             "json",               Bool,       optional) \
  X(RequestAccessTtl, "request-access-ttl", Int64,      optional) \
  X(Token,            "token",              Text,       optional) \
  X(UidToken,         "uid-token",          Text,       optional)
QV_RECORD(CreateUserEvent)

}  // namespace quorvane
