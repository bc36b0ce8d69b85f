#include "quorvane/operations/rotated_secret_update.hpp"

#define QV_TABLE "quorvane/operations/rotated_secret_update.def"
#define QV_AREA QV_OPS_ROTATED_SECRET_UPDATE
#include "quorvane/area_unit.def"
