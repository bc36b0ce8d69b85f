#pragma once
#include "client/operation.hpp"
#include "client/records/auth-method-creation/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_AUTH_METHOD_CREATION)
}  // namespace quorvane
