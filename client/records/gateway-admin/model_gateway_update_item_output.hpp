#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an item update through the gateway: the name of the item.
#define QV_FIELDS_GatewayUpdateItemOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(GatewayUpdateItemOutput)

}  // namespace quorvane
