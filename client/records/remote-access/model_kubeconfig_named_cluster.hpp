#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_kubeconfig_cluster.hpp"

namespace quorvane {

// A named cluster of a kubeconfig.
#define QV_FIELDS_KubeconfigNamedCluster(X)          \
  X(Cluster, "cluster", KubeconfigCluster, optional) \
  X(Name,    "name",    Text,              optional)
QV_RECORD(KubeconfigNamedCluster)

}  // namespace quorvane
