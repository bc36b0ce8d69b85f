#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_kube_config_value.hpp"

namespace quorvane {

// A generated kubeconfig with its conflicts and errors. Its users carry exec commands that the
// service chooses: a caller who writes the kubeconfig out lets kubectl run those commands.
#define QV_FIELDS_KubeconfigGenerateOutput(X)                                        \
  X(ConflictedClustersNames, "conflicted_clusters_names", List<Text>,      optional) \
  X(Data,                    "data",                      KubeConfigValue, optional) \
  X(Errors,                  "errors",                    List<Text>,      optional)
QV_RECORD(KubeconfigGenerateOutput)

}  // namespace quorvane
