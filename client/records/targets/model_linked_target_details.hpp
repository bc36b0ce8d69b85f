#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The details of a linked target. "hosts" set to no map is present and goes as null; reading
// null leaves it absent.
#define QV_FIELDS_LinkedTargetDetails(X) \
  X(Hosts, "hosts", Map<Text>, nullable)
QV_RECORD(LinkedTargetDetails)

}  // namespace quorvane
