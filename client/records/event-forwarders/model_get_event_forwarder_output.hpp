#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/event-forwarders/model_noti_forwarder.hpp"

namespace quorvane {

// The answer to the older reading of an event forwarder: its description.
#define QV_FIELDS_GetEventForwarderOutput(X)                    \
  X(EventForwarder, "event_forwarder", NotiForwarder, optional)
QV_RECORD(GetEventForwarderOutput)

}  // namespace quorvane
