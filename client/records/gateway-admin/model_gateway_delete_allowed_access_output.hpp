#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an allowed-access deletion: the name of the entry deleted.
#define QV_FIELDS_GatewayDeleteAllowedAccessOutput(X)         \
  X(AllowedAccessName, "allowed_access_name", Text, optional)
QV_RECORD(GatewayDeleteAllowedAccessOutput)

}  // namespace quorvane
