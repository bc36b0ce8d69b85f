#pragma once
#include "client/operation.hpp"
#include "client/records/keys/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_KEYS)
}  // namespace quorvane
