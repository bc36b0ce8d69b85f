#include "quorvane/operations/dynamic_secrets_k8s.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_k8s.def"
#define QV_AREA QV_OPS_DYNAMIC_SECRETS_K8S
#include "quorvane/area_unit.def"
