#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one item.
#define QV_FIELDS_DeleteItem(X)                               \
  X(Accessibility,     "accessibility",      Text,  optional) \
  X(DeleteImmediately, "delete-immediately", Bool,  optional) \
  X(DeleteInDays,      "delete-in-days",     Int64, optional) \
  X(Json,              "json",               Bool,  optional) \
  X(Name,              "name",               Text,  required) \
  X(Token,             "token",              Text,  optional) \
  X(UidToken,          "uid-token",          Text,  optional) \
  X(Version,           "version",            Int32, optional)
QV_RECORD(DeleteItem)

}  // namespace quorvane
