#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/cloud-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_CLOUD_TARGETS)
}  // namespace quorvane
