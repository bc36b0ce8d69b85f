#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/log-forwarding/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_LOG_FORWARDING)
}  // namespace quorvane
