#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a native Kubernetes target as the service reports them.
#define QV_FIELDS_NativeK8sTargetDetails(X)                                \
  X(K8sAuthType,             "k8s_auth_type",              Text, optional) \
  X(K8sBearerToken,          "k8s_bearer_token",           Text, optional) \
  X(K8sClientCertData,       "k8s_client_cert_data",       Text, optional) \
  X(K8sClientKeyData,        "k8s_client_key_data",        Text, optional) \
  X(K8sClusterCaCertificate, "k8s_cluster_ca_certificate", Text, optional) \
  X(K8sClusterEndpoint,      "k8s_cluster_endpoint",       Text, optional) \
  X(K8sClusterName,          "k8s_cluster_name",           Text, optional) \
  X(UseGwServiceAccount,     "use_gw_service_account",     Bool, optional)
QV_RECORD(NativeK8sTargetDetails)

}  // namespace quorvane
