#include "quorvane/operations/auth_method_creation.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_AUTH_METHOD_CREATION)
}  // namespace quorvane
