#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The service level and tier of the account's secret management.
#define QV_FIELDS_SmInfo(X)       \
  X(Sla,  "sla",  Text, optional) \
  X(Tier, "tier", Text, optional)
QV_RECORD(SmInfo)

}  // namespace quorvane
