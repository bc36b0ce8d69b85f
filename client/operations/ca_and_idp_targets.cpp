#include "quorvane/operations/ca_and_idp_targets.hpp"

#define QV_TABLE "quorvane/operations/ca_and_idp_targets.def"
#define QV_AREA QV_OPS_CA_AND_IDP_TARGETS
#include "quorvane/area_unit.def"
