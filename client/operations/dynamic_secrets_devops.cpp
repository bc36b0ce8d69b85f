#include "quorvane/operations/dynamic_secrets_devops.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_DEVOPS)
}  // namespace quorvane
