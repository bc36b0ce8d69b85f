#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The account's maximum rotation interval of secrets.
#define QV_FIELDS_RotationSecretMaxInterval(X)                  \
  X(Enable,            "enable",               Bool,  optional) \
  X(MaxIntervalByDays, "max_interval_by_days", Int32, optional)
QV_RECORD(RotationSecretMaxInterval)

}  // namespace quorvane
