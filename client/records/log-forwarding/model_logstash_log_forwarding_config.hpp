#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to Logstash.
#define QV_FIELDS_LogstashLogForwardingConfig(X)                        \
  X(LogstashDns,            "logstash_dns",             Text, optional) \
  X(LogstashEnableTls,      "logstash_enable_tls",      Bool, optional) \
  X(LogstashProtocol,       "logstash_protocol",        Text, optional) \
  X(LogstashTlsCertificate, "logstash_tls_certificate", Text, optional)
QV_RECORD(LogstashLogForwardingConfig)

}  // namespace quorvane
