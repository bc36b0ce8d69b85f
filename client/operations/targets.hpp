#pragma once
#include "client/operation.hpp"
#include "client/records/cloud-targets/all.hpp"
#include "client/records/targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_TARGETS)
}  // namespace quorvane
