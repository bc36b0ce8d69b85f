#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a KMIP state change: whether the environment is active.
#define QV_FIELDS_KmipSetServerStateOutput(X) \
  X(IsActive, "is_active", Bool, optional)
QV_RECORD(KmipSetServerStateOutput)

}  // namespace quorvane
