#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/kmip/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_KMIP)
}  // namespace quorvane
