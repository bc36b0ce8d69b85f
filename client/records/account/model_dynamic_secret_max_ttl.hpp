#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The account's maximum TTL of dynamic secrets.
#define QV_FIELDS_DynamicSecretMaxTtl(X)                    \
  X(Enable,          "enable",             Bool,  optional) \
  X(MaxTtlByMinutes, "max_ttl_by_minutes", Int64, optional)
QV_RECORD(DynamicSecretMaxTtl)

}  // namespace quorvane
