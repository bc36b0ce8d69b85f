#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The generic request that creates a dynamic secret.
#define QV_FIELDS_CreateDynamicSecret(X)                         \
  X(DeleteProtection, "delete_protection", Text,       optional) \
  X(Description,      "description",       Text,       optional) \
  X(Json,             "json",              Bool,       optional) \
  X(Key,              "key",               Text,       optional) \
  X(Metadata,         "metadata",          Text,       optional) \
  X(Name,             "name",              Text,       required) \
  X(Tags,             "tags",              List<Text>, optional) \
  X(Token,            "token",             Text,       optional) \
  X(UidToken,         "uid-token",         Text,       optional)
QV_RECORD(CreateDynamicSecret)

}  // namespace quorvane
