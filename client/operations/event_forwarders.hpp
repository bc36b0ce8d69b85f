#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/event-forwarders/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_EVENT_FORWARDERS)
}  // namespace quorvane
