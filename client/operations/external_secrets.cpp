#include "quorvane/operations/external_secrets.hpp"

#define QV_TABLE "quorvane/operations/external_secrets.def"
#define QV_AREA QV_OPS_EXTERNAL_SECRETS
#include "quorvane/area_unit.def"
