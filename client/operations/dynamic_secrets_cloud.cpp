#include "quorvane/operations/dynamic_secrets_cloud.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_CLOUD)
}  // namespace quorvane
