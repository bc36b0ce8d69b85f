#include "quorvane/operations/cloud_targets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_CLOUD_TARGETS)
}  // namespace quorvane
