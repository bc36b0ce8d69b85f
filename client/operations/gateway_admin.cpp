#include "quorvane/operations/gateway_admin.hpp"

#define QV_TABLE "quorvane/operations/gateway_admin.def"
#define QV_AREA QV_OPS_GATEWAY_ADMIN
#include "quorvane/area_unit.def"
