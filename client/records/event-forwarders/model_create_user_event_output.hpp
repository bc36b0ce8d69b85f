#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating a user event.
#define QV_FIELDS_CreateUserEventOutput(X) \
  X(Response, "response", Text, optional)
QV_RECORD(CreateUserEventOutput)

}  // namespace quorvane
