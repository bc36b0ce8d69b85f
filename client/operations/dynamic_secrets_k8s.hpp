#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/dynamic-secrets-k8s/all.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_k8s.def"
#include "quorvane/area_header.def"
