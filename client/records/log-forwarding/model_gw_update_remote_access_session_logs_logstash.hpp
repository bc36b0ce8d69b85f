#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of remote-access session logs at Logstash (enable is a text).
#define QV_FIELDS_GwUpdateRemoteAccessSessionLogsLogstash(X) \
  X(Dns,            "dns",             Text, optional)       \
  X(Enable,         "enable",          Text, optional)       \
  X(EnableTls,      "enable-tls",      Bool, optional)       \
  X(Json,           "json",            Bool, optional)       \
  X(OutputFormat,   "output-format",   Text, optional)       \
  X(Protocol,       "protocol",        Text, optional)       \
  X(PullInterval,   "pull-interval",   Text, optional)       \
  X(TlsCertificate, "tls-certificate", Text, optional)       \
  X(Token,          "token",           Text, optional)       \
  X(UidToken,       "uid-token",       Text, optional)
QV_RECORD(GwUpdateRemoteAccessSessionLogsLogstash)

}  // namespace quorvane
