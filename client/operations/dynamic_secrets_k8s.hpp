#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/dynamic-secrets-k8s/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_K8S)
}  // namespace quorvane
