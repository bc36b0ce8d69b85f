#include "quorvane/operations/account.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_ACCOUNT)
}  // namespace quorvane
