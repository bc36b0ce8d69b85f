#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a native Kubernetes target.
#define QV_FIELDS_TargetCreateK8s(X)                                \
  X(Description,          "description",            Text, optional) \
  X(Json,                 "json",                   Bool, optional) \
  X(K8sAuthType,          "k8s-auth-type",          Text, optional) \
  X(K8sClientCertificate, "k8s-client-certificate", Text, optional) \
  X(K8sClientKey,         "k8s-client-key",         Text, optional) \
  X(K8sClusterCaCert,     "k8s-cluster-ca-cert",    Text, optional) \
  X(K8sClusterEndpoint,   "k8s-cluster-endpoint",   Text, optional) \
  X(K8sClusterName,       "k8s-cluster-name",       Text, optional) \
  X(K8sClusterToken,      "k8s-cluster-token",      Text, optional) \
  X(Key,                  "key",                    Text, optional) \
  X(MaxVersions,          "max-versions",           Text, optional) \
  X(Name,                 "name",                   Text, required) \
  X(Token,                "token",                  Text, optional) \
  X(UidToken,             "uid-token",              Text, optional) \
  X(UseGwServiceAccount,  "use-gw-service-account", Bool, optional)
QV_RECORD(TargetCreateK8s)

}  // namespace quorvane
