#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that removes the management access of one access ID on one gateway cluster.
#define QV_FIELDS_DeleteGatewayAllowedAccessId(X) \
  X(AccessId,    "access-id",    Text, required)  \
  X(ClusterName, "cluster-name", Text, required)  \
  X(Json,        "json",         Bool, optional)  \
  X(Token,       "token",        Text, optional)  \
  X(UidToken,    "uid-token",    Text, optional)
QV_RECORD(DeleteGatewayAllowedAccessId)

}  // namespace quorvane
