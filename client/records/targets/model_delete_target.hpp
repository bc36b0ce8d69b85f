#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one target, or one version of it.
#define QV_FIELDS_DeleteTarget(X)                     \
  X(ForceDeletion, "force-deletion", Bool,  optional) \
  X(Json,          "json",           Bool,  optional) \
  X(Name,          "name",           Text,  required) \
  X(TargetVersion, "target-version", Int32, optional) \
  X(Token,         "token",          Text,  optional) \
  X(UidToken,      "uid-token",      Text,  optional)
QV_RECORD(DeleteTarget)

}  // namespace quorvane
