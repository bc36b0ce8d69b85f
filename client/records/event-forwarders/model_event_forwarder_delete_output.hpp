#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to deleting an event forwarder: the name of the forwarder deleted.
#define QV_FIELDS_EventForwarderDeleteOutput(X)                 \
  X(EventForwarderName, "event_forwarder_name", Text, optional)
QV_RECORD(EventForwarderDeleteOutput)

}  // namespace quorvane
