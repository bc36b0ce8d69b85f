#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to Google Chronicle.
#define QV_FIELDS_GoogleChronicleForwardingConfig(X)          \
  X(CustomerId,        "customer_id",         Text, optional) \
  X(LogType,           "log_type",            Text, optional) \
  X(Region,            "region",              Text, optional) \
  X(ServiceAccountKey, "service_account_key", Text, optional)
QV_RECORD(GoogleChronicleForwardingConfig)

}  // namespace quorvane
