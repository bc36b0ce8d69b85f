#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The generated certificate signing request.
#define QV_FIELDS_GenerateCsrOutput(X) \
  X(Data, "data", Text, optional)
QV_RECORD(GenerateCsrOutput)

}  // namespace quorvane
