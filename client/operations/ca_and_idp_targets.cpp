#include "quorvane/operations/ca_and_idp_targets.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_CA_AND_IDP_TARGETS)
}  // namespace quorvane
