#include "quorvane/operations/dynamic_secrets_devops.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_devops.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS_DEVOPS
#include "quorvane/area_unit.def"
