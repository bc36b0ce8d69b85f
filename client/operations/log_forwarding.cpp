#include "quorvane/operations/log_forwarding.hpp"

#define QV_TABLE "quorvane/operations/log_forwarding.def"
#define QV_AREA QV_OPS_LOG_FORWARDING
#include "quorvane/area_unit.def"
