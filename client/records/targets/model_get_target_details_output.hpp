#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/targets/model_target.hpp"
#include "quorvane/records/targets/model_target_type_details_input.hpp"

namespace quorvane {

// The answer to a details read: the target and its connection details.
#define QV_FIELDS_GetTargetDetailsOutput(X)             \
  X(Target, "target", Target,                 optional) \
  X(Value,  "value",  TargetTypeDetailsInput, optional)
QV_RECORD(GetTargetDetailsOutput)

}  // namespace quorvane
