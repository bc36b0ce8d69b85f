#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a linked target (the noun-first form); the hosts travel as one text.
#define QV_FIELDS_TargetCreateLinked(X)                     \
  X(Description,      "description",        Text, optional) \
  X(Hosts,            "hosts",              Text, optional) \
  X(Json,             "json",               Bool, optional) \
  X(Name,             "name",               Text, required) \
  X(ParentTargetName, "parent-target-name", Text, optional) \
  X(Token,            "token",              Text, optional) \
  X(Type,             "type",               Text, optional) \
  X(UidToken,         "uid-token",          Text, optional)
QV_RECORD(TargetCreateLinked)

}  // namespace quorvane
