#pragma once
#include "client/operation.hpp"
#include "client/records/migrations/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_MIGRATIONS)
}  // namespace quorvane
