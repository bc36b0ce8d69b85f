#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a TLS certificate change: whether it was updated.
#define QV_FIELDS_GatewayUpdateTlsCertOutput(X) \
  X(Updated, "updated", Bool, optional)
QV_RECORD(GatewayUpdateTlsCertOutput)

}  // namespace quorvane
