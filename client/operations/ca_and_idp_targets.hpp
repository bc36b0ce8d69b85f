#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/ca-and-idp-targets/all.hpp"
#include "quorvane/records/cloud-targets/all.hpp"

#define QV_TABLE "quorvane/operations/ca_and_idp_targets.def"
#include "quorvane/area_header.def"
