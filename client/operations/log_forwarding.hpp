#pragma once
#include "client/operation.hpp"
#include "client/records/log-forwarding/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_LOG_FORWARDING)
}  // namespace quorvane
