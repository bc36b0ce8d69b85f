#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/log-forwarding/all.hpp"

#define QV_TABLE "quorvane/operations/log_forwarding.def"
#include "quorvane/area_header.def"
