#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/external-secrets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_EXTERNAL_SECRETS)
}  // namespace quorvane
