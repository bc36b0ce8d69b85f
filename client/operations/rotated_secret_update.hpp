#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/rotated-secret-update/all.hpp"

#define QV_TABLE "quorvane/operations/rotated_secret_update.def"
#include "quorvane/area_header.def"
