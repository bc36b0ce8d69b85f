#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the shared items.
#define QV_FIELDS_ListSharedItems(X)                \
  X(Accessibility, "accessibility", Text, optional) \
  X(Json,          "json",          Bool, optional) \
  X(Token,         "token",         Text, optional) \
  X(UidToken,      "uid-token",     Text, optional)
QV_RECORD(ListSharedItems)

}  // namespace quorvane
