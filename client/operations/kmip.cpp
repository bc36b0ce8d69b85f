#include "quorvane/operations/kmip.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_KMIP)
}  // namespace quorvane
