#pragma once
#include "quorvane/operation.hpp"
#include "quorvane/records/items/all.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/rotated-secrets/all.hpp"
#include "quorvane/records/secrets/all.hpp"

#define QV_TABLE "quorvane/operations/rotated_secrets.def"
#include "quorvane/area_header.def"
