#include "quorvane/operations/crypto.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_CRYPTO)
}  // namespace quorvane
