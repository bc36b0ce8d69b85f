#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/keys/all.hpp"

#define QV_TABLE "quorvane/operations/keys.def"
#include "quorvane/area_header.def"
