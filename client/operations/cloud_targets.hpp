#pragma once
#include "client/operation.hpp"
#include "client/records/cloud-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_CLOUD_TARGETS)
}  // namespace quorvane
