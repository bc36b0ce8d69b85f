#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The details update that belongs to no target kind: only the "json" flag.
#define QV_FIELDS_UpdateTargetDetails(X) \
  X(Json, "json", Bool, optional)
QV_RECORD(UpdateTargetDetails)

}  // namespace quorvane
