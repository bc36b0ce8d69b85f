#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/crypto/all.hpp"

#define QV_TABLE "quorvane/operations/crypto.def"
#include "quorvane/area_header.def"
