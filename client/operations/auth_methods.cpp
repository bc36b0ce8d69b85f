#include "quorvane/operations/auth_methods.hpp"

#define QV_TABLE "quorvane/operations/auth_methods.def"
#define QV_AREA QV_OPS_AUTH_METHODS
#include "quorvane/area_unit.def"
