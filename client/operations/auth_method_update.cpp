#include "quorvane/operations/auth_method_update.hpp"

#define QV_TABLE "quorvane/operations/auth_method_update.def"
#define QV_AREA QV_OPS_AUTH_METHOD_UPDATE
#include "quorvane/area_unit.def"
