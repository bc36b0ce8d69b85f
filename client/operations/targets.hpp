#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/cloud-targets/all.hpp"
#include "quorvane/records/targets/all.hpp"

#define QV_TABLE "quorvane/operations/targets.def"
#include "quorvane/area_header.def"
