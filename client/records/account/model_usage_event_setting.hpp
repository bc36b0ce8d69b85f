#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A usage-event setting.
#define QV_FIELDS_UsageEventSetting(X)                      \
  X(Enable,         "enable",           Bool,     optional) \
  X(EnableTime,     "enable_time",      DateTime, optional) \
  X(IntervalByDays, "interval_by_days", Int64,    optional)
QV_RECORD(UsageEventSetting)

}  // namespace quorvane
