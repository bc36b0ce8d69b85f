#include "quorvane/operations/auth.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_AUTH)
}  // namespace quorvane
