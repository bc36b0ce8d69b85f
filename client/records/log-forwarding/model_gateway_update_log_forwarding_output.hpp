#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a change of log forwarding: whether the settings were updated.
#define QV_FIELDS_GatewayUpdateLogForwardingOutput(X) \
  X(Updated, "updated", Bool, optional)
QV_RECORD(GatewayUpdateLogForwardingOutput)

}  // namespace quorvane
