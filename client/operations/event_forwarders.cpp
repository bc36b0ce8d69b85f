#include "quorvane/operations/event_forwarders.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_EVENT_FORWARDERS)
}  // namespace quorvane
