#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to Logz.io.
#define QV_FIELDS_LogzIoLogForwardingConfig(X)                       \
  X(TargetLogzIoProtocol, "target_logz_io_protocol", Text, optional) \
  X(TargetLogzIoToken,    "target_logz_io_token",    Text, optional)
QV_RECORD(LogzIoLogForwardingConfig)

}  // namespace quorvane
