#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of the mock migration source.
#define QV_FIELDS_MockPayload(X)            \
  X(Vaults, "vaults", List<Text>, optional)
QV_RECORD(MockPayload)

}  // namespace quorvane
