#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-method-creation-older/all.hpp"

#define QV_TABLE "quorvane/operations/auth_method_creation_older.def"
#include "quorvane/area_header.def"
