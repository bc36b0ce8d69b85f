#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth/all.hpp"
#include "quorvane/records/items/all.hpp"
#include "quorvane/records/remote-access/all.hpp"

#define QV_TABLE "quorvane/operations/remote_access.def"
#include "quorvane/area_header.def"
