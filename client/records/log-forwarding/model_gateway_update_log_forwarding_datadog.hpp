#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of the gateway's logs at Datadog (enable is a text).
#define QV_FIELDS_GatewayUpdateLogForwardingDatadog(X) \
  X(ApiKey,       "api-key",       Text, optional)     \
  X(Enable,       "enable",        Text, optional)     \
  X(Host,         "host",          Text, optional)     \
  X(Json,         "json",          Bool, optional)     \
  X(LogService,   "log-service",   Text, optional)     \
  X(LogSource,    "log-source",    Text, optional)     \
  X(LogTags,      "log-tags",      Text, optional)     \
  X(OutputFormat, "output-format", Text, optional)     \
  X(PullInterval, "pull-interval", Text, optional)     \
  X(Token,        "token",         Text, optional)     \
  X(UidToken,     "uid-token",     Text, optional)
QV_RECORD(GatewayUpdateLogForwardingDatadog)

}  // namespace quorvane
