#include "quorvane/operations/gateway_config.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_GATEWAY_CONFIG)
}  // namespace quorvane
