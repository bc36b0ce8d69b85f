#pragma once
#include "client/operation.hpp"
#include "client/records/roles/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ROLES)
}  // namespace quorvane
