#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/keys/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_KEYS)
}  // namespace quorvane
