#include "quorvane/operations/auth_method_creation.hpp"

#define QV_TABLE "quorvane/operations/auth_method_creation.def"
#define QV_AREA QV_OPS_AUTH_METHOD_CREATION
#include "quorvane/area_unit.def"
