#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/auth-method-update/all.hpp"
#include "quorvane/records/auth-method-creation/model_auth_method_create_output.hpp"

#define QV_TABLE "quorvane/operations/auth_method_update.def"
#include "quorvane/area_header.def"
