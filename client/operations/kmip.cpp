#include "quorvane/operations/kmip.hpp"

#define QV_TABLE "quorvane/operations/kmip.def"
#define QV_AREA QV_OPS_KMIP
#include "quorvane/area_unit.def"
