#include "quorvane/operations/pki.hpp"

#define QV_TABLE "quorvane/operations/pki.def"
#define QV_AREA QV_OPS_PKI
#include "quorvane/area_unit.def"
