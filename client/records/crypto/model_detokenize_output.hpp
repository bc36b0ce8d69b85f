#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a detokenization (single or batch).
#define QV_FIELDS_DetokenizeOutput(X) \
  X(Result, "result", Text, optional)
QV_RECORD(DetokenizeOutput)

}  // namespace quorvane
