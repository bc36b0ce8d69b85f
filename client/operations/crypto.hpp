#pragma once
#include "client/operation.hpp"
#include "client/records/crypto/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_CRYPTO)
}  // namespace quorvane
