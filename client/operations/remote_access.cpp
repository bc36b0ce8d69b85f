#include "quorvane/operations/remote_access.hpp"

#define QV_TABLE "quorvane/operations/remote_access.def"
#define QV_AREA QV_OPS_REMOTE_ACCESS
#include "quorvane/area_unit.def"
