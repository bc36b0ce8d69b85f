#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the tags of an item.
#define QV_FIELDS_GetTags(X)               \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GetTags)

}  // namespace quorvane
