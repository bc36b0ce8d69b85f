#include "quorvane/operations/external_secrets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_EXTERNAL_SECRETS)
}  // namespace quorvane
