#include "quorvane/operations/secrets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_SECRETS)
}  // namespace quorvane
