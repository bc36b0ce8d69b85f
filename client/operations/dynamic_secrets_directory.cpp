#include "quorvane/operations/dynamic_secrets_directory.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_DIRECTORY)
}  // namespace quorvane
