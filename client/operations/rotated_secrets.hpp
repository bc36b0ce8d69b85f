#pragma once
#include "client/operation.hpp"
#include "client/records/items/all.hpp"
#include "client/records/dynamic-secrets/all.hpp"
#include "client/records/rotated-secrets/all.hpp"
#include "client/records/secrets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ROTATED_SECRETS)
}  // namespace quorvane
