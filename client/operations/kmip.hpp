#pragma once
#include "client/operation.hpp"
#include "client/records/kmip/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_KMIP)
}  // namespace quorvane
