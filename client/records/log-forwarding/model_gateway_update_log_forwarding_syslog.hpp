#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of the gateway's logs at syslog (enable is a text).
#define QV_FIELDS_GatewayUpdateLogForwardingSyslog(X)  \
  X(Enable,         "enable",          Text, optional) \
  X(EnableTls,      "enable-tls",      Bool, optional) \
  X(Formatter,      "formatter",       Text, optional) \
  X(Host,           "host",            Text, optional) \
  X(Json,           "json",            Bool, optional) \
  X(Network,        "network",         Text, optional) \
  X(OutputFormat,   "output-format",   Text, optional) \
  X(PullInterval,   "pull-interval",   Text, optional) \
  X(TargetTag,      "target-tag",      Text, optional) \
  X(TlsCertificate, "tls-certificate", Text, optional) \
  X(Token,          "token",           Text, optional) \
  X(UidToken,       "uid-token",       Text, optional)
QV_RECORD(GatewayUpdateLogForwardingSyslog)

}  // namespace quorvane
