#pragma once
#include "client/operation.hpp"
#include "client/records/auth/all.hpp"
#include "client/records/items/all.hpp"
#include "client/records/remote-access/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_REMOTE_ACCESS)
}  // namespace quorvane
