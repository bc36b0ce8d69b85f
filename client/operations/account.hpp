#pragma once
#include "client/operation.hpp"
#include "client/records/account/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ACCOUNT)
}  // namespace quorvane
