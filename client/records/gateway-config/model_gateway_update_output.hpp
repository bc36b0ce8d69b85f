#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a change of the gateway's cache or default settings.
#define QV_FIELDS_GatewayUpdateOutput(X) \
  X(Updated, "updated", Bool, optional)
QV_RECORD(GatewayUpdateOutput)

}  // namespace quorvane
