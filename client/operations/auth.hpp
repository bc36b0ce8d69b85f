#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth/all.hpp"

#define QV_TABLE "quorvane/operations/auth.def"
#include "quorvane/area_header.def"
