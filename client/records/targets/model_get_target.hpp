#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads one target by its name.
#define QV_FIELDS_GetTarget(X)                     \
  X(Json,         "json",          Bool, optional) \
  X(Name,         "name",          Text, required) \
  X(ShowVersions, "show-versions", Bool, optional) \
  X(Token,        "token",         Text, optional) \
  X(UidToken,     "uid-token",     Text, optional)
QV_RECORD(GetTarget)

}  // namespace quorvane
