#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that moves objects from a source to a target.
#define QV_FIELDS_MoveObjects(X)                 \
  X(Json,        "json",         Bool, optional) \
  X(ObjectsType, "objects-type", Text, optional) \
  X(Source,      "source",       Text, required) \
  X(Target,      "target",       Text, required) \
  X(Token,       "token",        Text, optional) \
  X(UidToken,    "uid-token",    Text, optional)
QV_RECORD(MoveObjects)

}  // namespace quorvane
