#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one gateway cluster.
#define QV_FIELDS_DeleteGwCluster(X)                 \
  X(ClusterName,   "cluster-name",   Text, required) \
  X(ForceDeletion, "force-deletion", Bool, optional) \
  X(Json,          "json",           Bool, optional) \
  X(Token,         "token",          Text, optional) \
  X(UidToken,      "uid-token",      Text, optional)
QV_RECORD(DeleteGwCluster)

}  // namespace quorvane
