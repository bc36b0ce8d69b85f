#include "quorvane/operations/dynamic_secrets_sql.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_SQL)
}  // namespace quorvane
