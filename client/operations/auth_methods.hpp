#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-methods/all.hpp"

#define QV_TABLE "quorvane/operations/auth_methods.def"
#include "quorvane/area_header.def"
