#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-method-update-older/all.hpp"

#define QV_TABLE "quorvane/operations/auth_method_update_older.def"
#include "quorvane/area_header.def"
