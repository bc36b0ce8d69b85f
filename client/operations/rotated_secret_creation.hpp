#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/rotated-secret-creation/all.hpp"

#define QV_TABLE "quorvane/operations/rotated_secret_creation.def"
#include "quorvane/area_header.def"
