#include "quorvane/operations/dynamic_secrets_sql_2.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_sql_2.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS_SQL_2
#include "quorvane/area_unit.def"
