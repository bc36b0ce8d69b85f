#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/migrations/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_MIGRATIONS)
}  // namespace quorvane
