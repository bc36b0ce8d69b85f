#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating or updating an event forwarder of any channel: its id and name.
#define QV_FIELDS_EventForwarderCreateUpdateOutput(X)            \
  X(EventForwarderId,   "event_forwarder_id",   Int64, optional) \
  X(EventForwarderName, "event_forwarder_name", Text,  optional)
QV_RECORD(EventForwarderCreateUpdateOutput)

}  // namespace quorvane
