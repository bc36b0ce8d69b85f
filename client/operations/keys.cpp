#include "quorvane/operations/keys.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_KEYS)
}  // namespace quorvane
