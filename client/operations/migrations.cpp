#include "quorvane/operations/migrations.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_MIGRATIONS)
}  // namespace quorvane
