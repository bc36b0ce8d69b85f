#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/gateway-config/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_GATEWAY_CONFIG)
}  // namespace quorvane
