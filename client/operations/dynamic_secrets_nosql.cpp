#include "quorvane/operations/dynamic_secrets_nosql.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_nosql.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS_NOSQL
#include "quorvane/area_unit.def"
