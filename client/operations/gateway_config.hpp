#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/gateway-config/all.hpp"

#define QV_TABLE "quorvane/operations/gateway_config.def"
#include "quorvane/area_header.def"
