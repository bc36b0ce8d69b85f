#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth/all.hpp"
#include "quorvane/records/items/all.hpp"
#include "quorvane/records/remote-access/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_REMOTE_ACCESS)
}  // namespace quorvane
