#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an EKS target as the service reports them.
#define QV_FIELDS_EKSTargetDetails(X)                                      \
  X(EksAccessKeyId,          "eks_access_key_id",          Text, optional) \
  X(EksClusterCaCertificate, "eks_cluster_ca_certificate", Text, optional) \
  X(EksClusterEndpoint,      "eks_cluster_endpoint",       Text, optional) \
  X(EksClusterName,          "eks_cluster_name",           Text, optional) \
  X(EksRegion,               "eks_region",                 Text, optional) \
  X(EksSecretAccessKey,      "eks_secret_access_key",      Text, optional) \
  X(UseGwCloudIdentity,      "use_gw_cloud_identity",      Bool, optional)
QV_RECORD(EKSTargetDetails)

}  // namespace quorvane
