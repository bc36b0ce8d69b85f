#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A context of a kubeconfig: a cluster, a namespace and a user, by name.
#define QV_FIELDS_KubeconfigContext(X)      \
  X(Cluster,   "cluster",   Text, optional) \
  X(Namespace, "namespace", Text, optional) \
  X(User,      "user",      Text, optional)
QV_RECORD(KubeconfigContext)

}  // namespace quorvane
