#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/kmip/all.hpp"

#define QV_TABLE "quorvane/operations/kmip.def"
#include "quorvane/area_header.def"
