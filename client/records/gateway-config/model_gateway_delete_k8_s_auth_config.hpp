#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one Kubernetes auth configuration of the gateway, by name.
#define QV_FIELDS_GatewayDeleteK8SAuthConfig(X) \
  X(Json,     "json",      Bool, optional)      \
  X(Name,     "name",      Text, required)      \
  X(Token,    "token",     Text, optional)      \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayDeleteK8SAuthConfig)

}  // namespace quorvane
