#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/pki/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_PKI)
}  // namespace quorvane
