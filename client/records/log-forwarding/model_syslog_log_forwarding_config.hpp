#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to syslog.
#define QV_FIELDS_SyslogLogForwardingConfig(X)                      \
  X(SyslogEnableTls,      "syslog_enable_tls",      Bool, optional) \
  X(SyslogFormatter,      "syslog_formatter",       Text, optional) \
  X(SyslogHost,           "syslog_host",            Text, optional) \
  X(SyslogNetwork,        "syslog_network",         Text, optional) \
  X(SyslogTargetTag,      "syslog_target_tag",      Text, optional) \
  X(SyslogTlsCertificate, "syslog_tls_certificate", Text, optional)
QV_RECORD(SyslogLogForwardingConfig)

}  // namespace quorvane
