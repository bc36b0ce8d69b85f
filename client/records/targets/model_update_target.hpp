#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a target's general settings.
#define QV_FIELDS_UpdateTarget(X)                \
  X(Description, "description",  Text, optional) \
  X(Json,        "json",         Bool, optional) \
  X(MaxVersions, "max-versions", Text, optional) \
  X(Name,        "name",         Text, required) \
  X(NewComment,  "new-comment",  Text, optional) \
  X(NewName,     "new-name",     Text, optional) \
  X(Token,       "token",        Text, optional) \
  X(UidToken,    "uid-token",    Text, optional)
QV_RECORD(UpdateTarget)

}  // namespace quorvane
