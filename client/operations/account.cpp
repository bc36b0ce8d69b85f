#include "quorvane/operations/account.hpp"

#define QV_TABLE "quorvane/operations/account.def"
#define QV_AREA QV_OPS_ACCOUNT
#include "quorvane/area_unit.def"
