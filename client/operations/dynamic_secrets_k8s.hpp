#pragma once
#include "client/operation.hpp"
#include "client/records/dynamic-secrets/all.hpp"
#include "client/records/dynamic-secrets-k8s/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_K8S)
}  // namespace quorvane
