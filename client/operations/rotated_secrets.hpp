#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/items/all.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/rotated-secrets/all.hpp"
#include "quorvane/records/secrets/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_ROTATED_SECRETS)
}  // namespace quorvane
