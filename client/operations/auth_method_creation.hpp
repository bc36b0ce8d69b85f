#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-method-creation/all.hpp"

#define QV_TABLE "quorvane/operations/auth_method_creation.def"
#include "quorvane/area_header.def"
