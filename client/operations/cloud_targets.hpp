#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/cloud-targets/all.hpp"

#define QV_TABLE "quorvane/operations/cloud_targets.def"
#include "quorvane/area_header.def"
