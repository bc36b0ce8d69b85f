#include "quorvane/operations/migrations.hpp"

#define QV_TABLE "quorvane/operations/migrations.def"
#define QV_AREA QV_OPS_MIGRATIONS
#include "quorvane/area_unit.def"
