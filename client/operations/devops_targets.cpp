#include "quorvane/operations/devops_targets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DEVOPS_TARGETS)
}  // namespace quorvane
