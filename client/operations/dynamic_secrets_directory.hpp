#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/dynamic-secrets-directory/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_DIRECTORY)
}  // namespace quorvane
