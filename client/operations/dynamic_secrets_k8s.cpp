#include "quorvane/operations/dynamic_secrets_k8s.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_K8S)
}  // namespace quorvane
