#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/cloud-targets/all.hpp"
#include "quorvane/records/db-host-targets/all.hpp"

#define QV_TABLE "quorvane/operations/db_host_targets.def"
#include "quorvane/area_header.def"
