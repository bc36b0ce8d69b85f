#pragma once
#include "client/operation.hpp"
#include "client/records/auth/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_AUTH)
}  // namespace quorvane
