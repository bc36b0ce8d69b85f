#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a web target as the service reports them.
#define QV_FIELDS_WebTargetDetails(X) \
  X(Url, "url", Text, optional)
QV_RECORD(WebTargetDetails)

}  // namespace quorvane
