#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The activity the gateway's migrations require, per key.
#define QV_FIELDS_RequiredActivity(X)                                                \
  X(MigrationsRequiredActivity, "migrations_required_activity", Map<Bool>, optional)
QV_RECORD(RequiredActivity)

}  // namespace quorvane
