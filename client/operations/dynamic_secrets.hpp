#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"

#define QV_TABLE "quorvane/operations/dynamic_secrets.def"
#include "quorvane/area_header.def"
