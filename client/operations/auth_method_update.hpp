#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-method-update/all.hpp"
#include "quorvane/records/auth-method-creation/model_auth_method_create_output.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_AUTH_METHOD_UPDATE)
}  // namespace quorvane
