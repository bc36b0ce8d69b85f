#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to refresh a key.
#define QV_FIELDS_RefreshKey(X)            \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(RefreshKey)

}  // namespace quorvane
