#include "quorvane/operations/targets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_TARGETS)
}  // namespace quorvane
