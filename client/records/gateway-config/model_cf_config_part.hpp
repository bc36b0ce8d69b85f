#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The customer fragments part of the gateway's configuration, by name (the key is spelt
// "customer_fragements"); the fragments set to no map go as null.
#define QV_FIELDS_CFConfigPart(X)                                   \
  X(CustomerFragements, "customer_fragements", Map<Text>, nullable)
QV_RECORD(CFConfigPart)

}  // namespace quorvane
