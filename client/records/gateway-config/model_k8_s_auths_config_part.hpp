#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-config/model_k8_s_auth.hpp"

namespace quorvane {

// The gateway's stored Kubernetes auth configurations.
#define QV_FIELDS_K8SAuthsConfigPart(X)             \
  X(K8sAuths, "k8s_auths", List<K8SAuth>, optional)
QV_RECORD(K8SAuthsConfigPart)

}  // namespace quorvane
