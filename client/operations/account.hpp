#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/account/all.hpp"

#define QV_TABLE "quorvane/operations/account.def"
#include "quorvane/area_header.def"
