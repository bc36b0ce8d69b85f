#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/targets/model_target.hpp"

namespace quorvane {

// One page of targets and the cursor of the next page.
#define QV_FIELDS_ListTargetsOutput(X)             \
  X(NextPage, "next_page", Text,         optional) \
  X(Targets,  "targets",   List<Target>, optional)
QV_RECORD(ListTargetsOutput)

}  // namespace quorvane
