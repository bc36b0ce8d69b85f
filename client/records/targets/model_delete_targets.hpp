#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes the targets under a path. "path" is required and sent as it stands,
// the empty text when it was never set; only the service refuses it.
#define QV_FIELDS_DeleteTargets(X)                   \
  X(ForceDeletion, "force-deletion", Bool, optional) \
  X(Json,          "json",           Bool, optional) \
  X(Path,          "path",           Text, required) \
  X(Token,         "token",          Text, optional) \
  X(UidToken,      "uid-token",      Text, optional)
QV_RECORD(DeleteTargets)

}  // namespace quorvane
