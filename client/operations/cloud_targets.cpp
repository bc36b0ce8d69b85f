#include "quorvane/operations/cloud_targets.hpp"

#define QV_TABLE "quorvane/operations/cloud_targets.def"
#define QV_AREA QV_OPS_CLOUD_TARGETS
#include "quorvane/area_unit.def"
