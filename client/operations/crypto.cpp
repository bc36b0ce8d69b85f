#include "quorvane/operations/crypto.hpp"

#define QV_TABLE "quorvane/operations/crypto.def"
#define QV_AREA QV_OPS_CRYPTO
#include "quorvane/area_unit.def"
