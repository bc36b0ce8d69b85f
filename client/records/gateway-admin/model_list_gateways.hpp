#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the gateway clusters.
#define QV_FIELDS_ListGateways(X)          \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(ListGateways)

}  // namespace quorvane
