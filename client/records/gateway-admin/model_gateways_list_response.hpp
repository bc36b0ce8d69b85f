/*
 * Wraps the list of GwClusterIdentity records under one key.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_gw_cluster_identity.hpp"

namespace quorvane {

// The gateway clusters.
#define QV_FIELDS_GatewaysListResponse(X)                    \
  X(Clusters, "clusters", List<GwClusterIdentity>, optional)
// The list is optional, so a missing list and an empty one are separate cases.
QV_RECORD(GatewaysListResponse)

}  // namespace quorvane
