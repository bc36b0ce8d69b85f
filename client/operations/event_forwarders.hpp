#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/event-forwarders/all.hpp"

#define QV_TABLE "quorvane/operations/event_forwarders.def"
#include "quorvane/area_header.def"
