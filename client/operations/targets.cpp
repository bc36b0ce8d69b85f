#include "quorvane/operations/targets.hpp"

#define QV_TABLE "quorvane/operations/targets.def"
#define QV_AREA QV_OPS_TARGETS
#include "quorvane/area_unit.def"
