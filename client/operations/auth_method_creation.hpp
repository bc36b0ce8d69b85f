#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-method-creation/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_AUTH_METHOD_CREATION)
}  // namespace quorvane
