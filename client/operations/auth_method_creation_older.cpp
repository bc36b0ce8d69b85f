#include "quorvane/operations/auth_method_creation_older.hpp"

#define QV_TABLE "quorvane/operations/auth_method_creation_older.def"
#define QV_AREA QV_OPS_AUTH_METHOD_CREATION_OLDER
#include "quorvane/area_unit.def"
