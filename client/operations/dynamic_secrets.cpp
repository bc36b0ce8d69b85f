#include "quorvane/operations/dynamic_secrets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS)
}  // namespace quorvane
