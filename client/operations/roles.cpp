#include "quorvane/operations/roles.hpp"

#define QV_TABLE "quorvane/operations/roles.def"
#define QV_AREA QV_OPS_ROLES
#include "quorvane/area_unit.def"
