#include "quorvane/operations/rotated_secret_update.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_ROTATED_SECRET_UPDATE)
}  // namespace quorvane
