#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/migrations/all.hpp"

#define QV_TABLE "quorvane/operations/migrations.def"
#include "quorvane/area_header.def"
