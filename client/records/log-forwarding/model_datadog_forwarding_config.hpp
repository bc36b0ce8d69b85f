#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to Datadog (the log tags are one text).
#define QV_FIELDS_DatadogForwardingConfig(X)                  \
  X(DatadogApiKey,     "datadog_api_key",     Text, optional) \
  X(DatadogHost,       "datadog_host",        Text, optional) \
  X(DatadogLogService, "datadog_log_service", Text, optional) \
  X(DatadogLogSource,  "datadog_log_source",  Text, optional) \
  X(DatadogLogTags,    "datadog_log_tags",    Text, optional)
QV_RECORD(DatadogForwardingConfig)

}  // namespace quorvane
