#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-config/model_config_change.hpp"

namespace quorvane {

// The answer to the creation of a Kubernetes auth configuration: how the configuration
// changed.
#define QV_FIELDS_GatewayCreateK8SAuthConfigOutput(X)    \
  X(ClusterId,   "cluster_id",   Text,         optional) \
  X(PartsChange, "parts_change", ConfigChange, optional) \
  X(TotalHash,   "total_hash",   Text,         optional)
QV_RECORD(GatewayCreateK8SAuthConfigOutput)

}  // namespace quorvane
