#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads one target by its name (the noun-first form).
#define QV_FIELDS_TargetGet(X)                     \
  X(Json,         "json",          Bool, optional) \
  X(Name,         "name",          Text, required) \
  X(ShowVersions, "show-versions", Bool, optional) \
  X(Token,        "token",         Text, optional) \
  X(UidToken,     "uid-token",     Text, optional)
QV_RECORD(TargetGet)

}  // namespace quorvane
