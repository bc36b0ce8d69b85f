#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/pki/all.hpp"

#define QV_TABLE "quorvane/operations/pki.def"
#include "quorvane/area_header.def"
