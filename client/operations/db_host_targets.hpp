#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/cloud-targets/all.hpp"
#include "quorvane/records/db-host-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DB_HOST_TARGETS)
}  // namespace quorvane
