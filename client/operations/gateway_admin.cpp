#include "quorvane/operations/gateway_admin.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_GATEWAY_ADMIN)
}  // namespace quorvane
