#pragma once
#include "client/operation.hpp"
#include "client/records/ca-and-idp-targets/all.hpp"
#include "client/records/cloud-targets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_CA_AND_IDP_TARGETS)
}  // namespace quorvane
