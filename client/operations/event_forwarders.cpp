#include "quorvane/operations/event_forwarders.hpp"

#define QV_TABLE "quorvane/operations/event_forwarders.def"
#define QV_AREA QV_OPS_EVENT_FORWARDERS
#include "quorvane/area_unit.def"
