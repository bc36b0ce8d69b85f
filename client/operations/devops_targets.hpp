#pragma once
#include "client/operation.hpp"
#include "client/records/cloud-targets/all.hpp"
#include "client/records/devops-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DEVOPS_TARGETS)
}  // namespace quorvane
