#include "quorvane/operations/pki.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_PKI)
}  // namespace quorvane
