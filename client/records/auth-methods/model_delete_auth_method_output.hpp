#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to deleting an auth method.
#define QV_FIELDS_DeleteAuthMethodOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(DeleteAuthMethodOutput)

}  // namespace quorvane
