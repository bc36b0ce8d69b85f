#include "quorvane/operations/devops_targets.hpp"

#define QV_TABLE "quorvane/operations/devops_targets.def"
#define QV_AREA QV_OPS_DEVOPS_TARGETS
#include "quorvane/area_unit.def"
