#include "quorvane/operations/dynamic_secrets_nosql.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_NOSQL)
}  // namespace quorvane
