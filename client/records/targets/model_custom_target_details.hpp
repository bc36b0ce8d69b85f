#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The details of a custom target: its payload text.
#define QV_FIELDS_CustomTargetDetails(X) \
  X(Payload, "payload", Text, optional)
QV_RECORD(CustomTargetDetails)

}  // namespace quorvane
