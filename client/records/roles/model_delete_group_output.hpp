#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to deleting a group.
#define QV_FIELDS_DeleteGroupOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(DeleteGroupOutput)

}  // namespace quorvane
