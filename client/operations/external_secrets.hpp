#pragma once
#include "client/operation.hpp"
#include "client/records/external-secrets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_EXTERNAL_SECRETS)
}  // namespace quorvane
