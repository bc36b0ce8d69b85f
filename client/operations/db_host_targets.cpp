#include "quorvane/operations/db_host_targets.hpp"

#define QV_TABLE "quorvane/operations/db_host_targets.def"
#define QV_AREA QV_OPS_DB_HOST_TARGETS
#include "quorvane/area_unit.def"
