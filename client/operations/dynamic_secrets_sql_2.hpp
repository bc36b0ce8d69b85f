#pragma once
#include "client/operation.hpp"
#include "client/records/dynamic-secrets/all.hpp"
#include "client/records/dynamic-secrets-sql-2/all.hpp"

namespace quorvane {
QV_DECLARE_OPERATIONS(QV_OPS_DYNAMIC_SECRETS_SQL_2)
}  // namespace quorvane
