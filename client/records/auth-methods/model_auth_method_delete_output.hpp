#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to deleting an auth method.
#define QV_FIELDS_AuthMethodDeleteOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(AuthMethodDeleteOutput)

}  // namespace quorvane
