#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/gateway-admin/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_GATEWAY_ADMIN)
}  // namespace quorvane
