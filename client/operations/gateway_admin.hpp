#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/gateway-admin/all.hpp"

#define QV_TABLE "quorvane/operations/gateway_admin.def"
#include "quorvane/area_header.def"
