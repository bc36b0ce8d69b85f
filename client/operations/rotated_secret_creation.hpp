#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/rotated-secret-creation/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ROTATED_SECRET_CREATION)
}  // namespace quorvane
