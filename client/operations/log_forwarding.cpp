#include "quorvane/operations/log_forwarding.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_LOG_FORWARDING)
}  // namespace quorvane
