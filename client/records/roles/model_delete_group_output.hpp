#pragma once
#include "client/record.hpp"

namespace quorvane {

// The answer to deleting a group.
#define QV_FIELDS_DeleteGroupOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(DeleteGroupOutput)

}  // namespace quorvane
