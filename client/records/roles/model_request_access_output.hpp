#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an access request.
#define QV_FIELDS_RequestAccessOutput(X) \
  X(Response, "response", Text, optional)
QV_RECORD(RequestAccessOutput)

}  // namespace quorvane
