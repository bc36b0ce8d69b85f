#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/dynamic-secrets-cloud/all.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets_cloud.def"
#include "quorvane/area_header.def"
