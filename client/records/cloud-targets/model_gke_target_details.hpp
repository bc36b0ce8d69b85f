#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GKE target as the service reports them.
#define QV_FIELDS_GKETargetDetails(X)                                      \
  X(GkeClusterCaCertificate, "gke_cluster_ca_certificate", Text, optional) \
  X(GkeClusterEndpoint,      "gke_cluster_endpoint",       Text, optional) \
  X(GkeClusterName,          "gke_cluster_name",           Text, optional) \
  X(GkeServiceAccountKey,    "gke_service_account_key",    Text, optional) \
  X(GkeServiceAccountName,   "gke_service_account_name",   Text, optional) \
  X(UseGwCloudIdentity,      "use_gw_cloud_identity",      Bool, optional)
QV_RECORD(GKETargetDetails)

}  // namespace quorvane
