#include "quorvane/operations/roles.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_ROLES)
}  // namespace quorvane
