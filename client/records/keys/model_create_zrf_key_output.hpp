#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a ZRF key creation: the fragment results.
#define QV_FIELDS_CreateZRFKeyOutput(X)                         \
  X(FragmentResults, "fragment_results", List<Int64>, optional)
QV_RECORD(CreateZRFKeyOutput)

}  // namespace quorvane
