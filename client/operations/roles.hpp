#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/roles/all.hpp"

#define QV_TABLE "quorvane/operations/roles.def"
#include "quorvane/area_header.def"
