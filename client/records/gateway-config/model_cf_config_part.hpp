#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The customer fragments part of the gateway's configuration, by name (the key is spelt
// "customer_fragements"): with no map the key is left out (null reads as not set); a map that
// is present is written, also when it is empty.
#define QV_FIELDS_CFConfigPart(X)                                   \
  X(CustomerFragements, "customer_fragements", Map<Text>, optional)
QV_RECORD(CFConfigPart)

}  // namespace quorvane
