#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The Kubernetes auth configurations that the last change created, changed and deleted.
#define QV_FIELDS_K8SAuthsConfigLastChange(X)                          \
  X(ChangedK8sAuthsIds, "changed_k8s_auths_ids", List<Text>, optional) \
  X(CreatedK8sAuthsIds, "created_k8s_auths_ids", List<Text>, optional) \
  X(DeletedK8sAuthsIds, "deleted_k8s_auths_ids", List<Text>, optional)
QV_RECORD(K8SAuthsConfigLastChange)

}  // namespace quorvane
