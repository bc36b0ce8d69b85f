#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/dynamic-secrets-devops/all.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_devops.def"
#include "quorvane/area_header.def"
