#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/rotated-secret-update/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ROTATED_SECRET_UPDATE)
}  // namespace quorvane
