#include "quorvane/operations/rotated_secret_creation.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_ROTATED_SECRET_CREATION)
}  // namespace quorvane
