#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to deleting the auth methods a path selects.
#define QV_FIELDS_DeleteAuthMethodsOutput(X) \
  X(Path, "path", Text, optional)
QV_RECORD(DeleteAuthMethodsOutput)

}  // namespace quorvane
