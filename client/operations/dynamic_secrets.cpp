#include "quorvane/operations/dynamic_secrets.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS
#include "quorvane/area_unit.def"
