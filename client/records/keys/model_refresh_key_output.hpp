#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a key refresh.
#define QV_FIELDS_RefreshKeyOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(RefreshKeyOutput)

}  // namespace quorvane
