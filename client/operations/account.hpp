#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/account/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ACCOUNT)
}  // namespace quorvane
