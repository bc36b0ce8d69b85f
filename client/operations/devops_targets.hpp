#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/cloud-targets/all.hpp"
#include "quorvane/records/devops-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DEVOPS_TARGETS)
}  // namespace quorvane
