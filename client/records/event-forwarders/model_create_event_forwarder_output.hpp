#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older creation of an event forwarder: its id.
#define QV_FIELDS_CreateEventForwarderOutput(X)              \
  X(EventForwarderId, "event_forwarder_id", Int64, optional)
QV_RECORD(CreateEventForwarderOutput)

}  // namespace quorvane
