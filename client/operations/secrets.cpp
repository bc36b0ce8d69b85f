#include "quorvane/operations/secrets.hpp"

#define QV_TABLE "quorvane/operations/secrets.def"
#define QV_AREA QV_OPS_SECRETS
#include "quorvane/area_unit.def"
