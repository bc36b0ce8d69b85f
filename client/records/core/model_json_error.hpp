#pragma once
// The service's error body.
#include "quorvane/record.hpp"

namespace quorvane {

#define QV_FIELDS_JSONError(X) \
  X(Error, "error", Text, optional)
QV_RECORD(JSONError)

}  // namespace quorvane
