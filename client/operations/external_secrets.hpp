#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/external-secrets/all.hpp"

#define QV_TABLE "quorvane/operations/external_secrets.def"
#include "quorvane/area_header.def"
