#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/crypto/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_CRYPTO)
}  // namespace quorvane
