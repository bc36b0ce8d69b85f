#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_kubeconfig_named_cluster.hpp"
#include "quorvane/records/remote-access/model_kubeconfig_named_context.hpp"
#include "quorvane/records/remote-access/model_kubeconfig_user.hpp"

namespace quorvane {

// A kubeconfig in JSON form: its clusters, contexts and users.
#define QV_FIELDS_KubeConfigValue(X)                                           \
  X(ApiVersion,     "apiVersion",      Text,                         optional) \
  X(Clusters,       "clusters",        List<KubeconfigNamedCluster>, optional) \
  X(Contexts,       "contexts",        List<KubeconfigNamedContext>, optional) \
  X(CurrentContext, "current-context", Text,                         optional) \
  X(Kind,           "kind",            Text,                         optional) \
  X(Users,          "users",           List<KubeconfigUser>,         optional)
QV_RECORD(KubeConfigValue)

}  // namespace quorvane
