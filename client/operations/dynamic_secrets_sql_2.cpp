#include "quorvane/operations/dynamic_secrets_sql_2.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_SQL_2)
}  // namespace quorvane
