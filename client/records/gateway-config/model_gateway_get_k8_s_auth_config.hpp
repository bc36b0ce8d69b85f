#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads one Kubernetes auth configuration of the gateway, by name.
#define QV_FIELDS_GatewayGetK8SAuthConfig(X) \
  X(Json,     "json",      Bool, optional)   \
  X(Name,     "name",      Text, required)   \
  X(Token,    "token",     Text, optional)   \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetK8SAuthConfig)

}  // namespace quorvane
