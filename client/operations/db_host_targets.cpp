#include "quorvane/operations/db_host_targets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DB_HOST_TARGETS)
}  // namespace quorvane
