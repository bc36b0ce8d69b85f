#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of the gateway's logs at Google Chronicle (enable is a text).
#define QV_FIELDS_GatewayUpdateLogForwardingGoogleChronicle(X) \
  X(CustomerId,   "customer-id",   Text, optional)             \
  X(Enable,       "enable",        Text, optional)             \
  X(GcpKey,       "gcp-key",       Text, optional)             \
  X(Json,         "json",          Bool, optional)             \
  X(LogType,      "log-type",      Text, optional)             \
  X(OutputFormat, "output-format", Text, optional)             \
  X(PullInterval, "pull-interval", Text, optional)             \
  X(Region,       "region",        Text, optional)             \
  X(Token,        "token",         Text, optional)             \
  X(UidToken,     "uid-token",     Text, optional)
QV_RECORD(GatewayUpdateLogForwardingGoogleChronicle)

}  // namespace quorvane
