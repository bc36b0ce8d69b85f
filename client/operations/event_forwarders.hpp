#pragma once
#include "client/operation.hpp"
#include "client/records/event-forwarders/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_EVENT_FORWARDERS)
}  // namespace quorvane
