#include "quorvane/operations/rotated_secrets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_ROTATED_SECRETS)
}  // namespace quorvane
