#include "quorvane/operations/rotated_secrets.hpp"

#define QV_TABLE "quorvane/operations/rotated_secrets.def"
#define QV_AREA QV_OPS_ROTATED_SECRETS
#include "quorvane/area_unit.def"
