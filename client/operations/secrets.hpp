#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/items/all.hpp"
#include "quorvane/records/secrets/all.hpp"

#define QV_TABLE "quorvane/operations/secrets.def"
#include "quorvane/area_header.def"
