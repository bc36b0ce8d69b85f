#pragma once
#include "client/operation.hpp"
#include "client/records/pki/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_PKI)
}  // namespace quorvane
