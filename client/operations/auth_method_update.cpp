#include "quorvane/operations/auth_method_update.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_AUTH_METHOD_UPDATE)
}  // namespace quorvane
