#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The customer fragments, as one JSON object.
#define QV_FIELDS_GatewayDownloadCustomerFragmentsOutput(X) \
  X(CfJson, "cf_json", Map<Any>, optional)
QV_RECORD(GatewayDownloadCustomerFragmentsOutput)

}  // namespace quorvane
