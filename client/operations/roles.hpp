#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/roles/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ROLES)
}  // namespace quorvane
