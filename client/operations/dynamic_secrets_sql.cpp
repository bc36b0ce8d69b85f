#include "quorvane/operations/dynamic_secrets_sql.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_sql.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS_SQL
#include "quorvane/area_unit.def"
