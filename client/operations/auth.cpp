#include "quorvane/operations/auth.hpp"

#define QV_TABLE "quorvane/operations/auth.def"
#define QV_AREA QV_OPS_AUTH
#include "quorvane/area_unit.def"
