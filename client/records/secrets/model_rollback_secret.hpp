#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that rolls a secret back to an earlier version.
#define QV_FIELDS_RollbackSecret(X)                  \
  X(Accessibility, "accessibility", Text,  optional) \
  X(Json,          "json",          Bool,  optional) \
  X(Name,          "name",          Text,  required) \
  X(OldVersion,    "old-version",   Int32, required) \
  X(Token,         "token",         Text,  optional) \
  X(UidToken,      "uid-token",     Text,  optional)
QV_RECORD(RollbackSecret)

}  // namespace quorvane
