#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to Splunk.
#define QV_FIELDS_SplunkLogForwardingConfig(X)                      \
  X(SplunkEnableTls,      "splunk_enable_tls",      Bool, optional) \
  X(SplunkIndex,          "splunk_index",           Text, optional) \
  X(SplunkSource,         "splunk_source",          Text, optional) \
  X(SplunkSourcetype,     "splunk_sourcetype",      Text, optional) \
  X(SplunkTlsCertificate, "splunk_tls_certificate", Text, optional) \
  X(SplunkToken,          "splunk_token",           Text, optional) \
  X(SplunkUrl,            "splunk_url",             Text, optional)
QV_RECORD(SplunkLogForwardingConfig)

}  // namespace quorvane
