#include "quorvane/operations/dynamic_secrets_cloud.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_cloud.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS_CLOUD
#include "quorvane/area_unit.def"
