#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The leadership part of the gateway's configuration (an array of numbers).
#define QV_FIELDS_LeadershipConfigPart(X)                     \
  X(OpenLeadership, "open_leadership", List<Int32>, optional)
QV_RECORD(LeadershipConfigPart)

}  // namespace quorvane
