#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-methods/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_AUTH_METHODS)
}  // namespace quorvane
