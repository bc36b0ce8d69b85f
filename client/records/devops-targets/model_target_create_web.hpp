#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a web target.
#define QV_FIELDS_TargetCreateWeb(X)             \
  X(Description, "description",  Text, optional) \
  X(Json,        "json",         Bool, optional) \
  X(Key,         "key",          Text, optional) \
  X(MaxVersions, "max-versions", Text, optional) \
  X(Name,        "name",         Text, required) \
  X(Token,       "token",        Text, optional) \
  X(UidToken,    "uid-token",    Text, optional) \
  X(Url,         "url",          Text, optional)
QV_RECORD(TargetCreateWeb)

}  // namespace quorvane
