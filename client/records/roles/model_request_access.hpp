#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for access to an item, with the capabilities asked for.
// "capability", "name" and "type" are always sent: the capability list as null when never
// set ([] when set empty), the texts as "" when never set.
#define QV_FIELDS_RequestAccess(X)                    \
  X(Capability,  "capability",  List<Text>, required) \
  X(Comment,     "comment",     Text,       optional) \
  X(Description, "description", Text,       optional) \
  X(Json,        "json",        Bool,       optional) \
  X(Name,        "name",        Text,       required) \
  X(Token,       "token",       Text,       optional) \
  X(Type,        "type",        Text,       required) \
  X(UidToken,    "uid-token",   Text,       optional)
QV_RECORD(RequestAccess)

}  // namespace quorvane
