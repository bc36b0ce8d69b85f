#pragma once
#include "client/operation.hpp"
#include "client/records/gateway-config/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_GATEWAY_CONFIG)
}  // namespace quorvane
