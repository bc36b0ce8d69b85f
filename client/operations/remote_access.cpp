#include "quorvane/operations/remote_access.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_REMOTE_ACCESS)
}  // namespace quorvane
