#include "quorvane/operations/gateway_config.hpp"

#define QV_TABLE "quorvane/operations/gateway_config.def"
#define QV_AREA QV_OPS_GATEWAY_CONFIG
#include "quorvane/area_unit.def"
