#include "quorvane/operations/keys.hpp"

#define QV_TABLE "quorvane/operations/keys.def"
#define QV_AREA QV_OPS_KEYS
#include "quorvane/area_unit.def"
