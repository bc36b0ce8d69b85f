#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The hosts linked to an item.
#define QV_FIELDS_LinkedDetails(X)       \
  X(Hosts, "hosts", Map<Text>, optional)
QV_RECORD(LinkedDetails)

}  // namespace quorvane
