#include "quorvane/operations/auth_methods.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_AUTH_METHODS)
}  // namespace quorvane
