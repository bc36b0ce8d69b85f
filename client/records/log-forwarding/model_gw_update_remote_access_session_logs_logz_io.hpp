#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of remote-access session logs at Logz.io (enable is a text).
#define QV_FIELDS_GwUpdateRemoteAccessSessionLogsLogzIo(X) \
  X(Enable,       "enable",        Text, optional)         \
  X(Json,         "json",          Bool, optional)         \
  X(LogzIoToken,  "logz-io-token", Text, optional)         \
  X(OutputFormat, "output-format", Text, optional)         \
  X(Protocol,     "protocol",      Text, optional)         \
  X(PullInterval, "pull-interval", Text, optional)         \
  X(Token,        "token",         Text, optional)         \
  X(UidToken,     "uid-token",     Text, optional)
QV_RECORD(GwUpdateRemoteAccessSessionLogsLogzIo)

}  // namespace quorvane
