#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/ca-and-idp-targets/all.hpp"
#include "quorvane/records/cloud-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_CA_AND_IDP_TARGETS)
}  // namespace quorvane
