#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The names of a gateway cluster.
#define QV_FIELDS_GatewayNameInfo(X)                            \
  X(ClusterDisplayName, "cluster_display_name", Text, optional) \
  X(ClusterName,        "cluster_name",         Text, optional)
QV_RECORD(GatewayNameInfo)

}  // namespace quorvane
