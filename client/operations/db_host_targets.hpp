#pragma once
#include "client/operation.hpp"
#include "client/records/cloud-targets/all.hpp"
#include "client/records/db-host-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DB_HOST_TARGETS)
}  // namespace quorvane
