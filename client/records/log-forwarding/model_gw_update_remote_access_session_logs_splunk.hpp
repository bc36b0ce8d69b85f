#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of remote-access session logs at Splunk (enable is a text).
#define QV_FIELDS_GwUpdateRemoteAccessSessionLogsSplunk(X) \
  X(Enable,         "enable",          Text, optional)     \
  X(EnableTls,      "enable-tls",      Bool, optional)     \
  X(Index,          "index",           Text, optional)     \
  X(Json,           "json",            Bool, optional)     \
  X(OutputFormat,   "output-format",   Text, optional)     \
  X(PullInterval,   "pull-interval",   Text, optional)     \
  X(Source,         "source",          Text, optional)     \
  X(SourceType,     "source-type",     Text, optional)     \
  X(SplunkToken,    "splunk-token",    Text, optional)     \
  X(SplunkUrl,      "splunk-url",      Text, optional)     \
  X(TlsCertificate, "tls-certificate", Text, optional)     \
  X(Token,          "token",           Text, optional)     \
  X(UidToken,       "uid-token",       Text, optional)
QV_RECORD(GwUpdateRemoteAccessSessionLogsSplunk)

}  // namespace quorvane
