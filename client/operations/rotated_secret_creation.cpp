#include "quorvane/operations/rotated_secret_creation.hpp"

#define QV_TABLE "quorvane/operations/rotated_secret_creation.def"
#define QV_AREA QV_OPS_ROTATED_SECRET_CREATION
#include "quorvane/area_unit.def"
