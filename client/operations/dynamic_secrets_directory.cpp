#include "quorvane/operations/dynamic_secrets_directory.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_directory.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS_DIRECTORY
#include "quorvane/area_unit.def"
