#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads one target with its connection details (the noun-first form).
#define QV_FIELDS_TargetGetDetails(X)                 \
  X(Json,          "json",           Bool,  optional) \
  X(Name,          "name",           Text,  required) \
  X(ShowVersions,  "show-versions",  Bool,  optional) \
  X(TargetVersion, "target-version", Int32, optional) \
  X(Token,         "token",          Text,  optional) \
  X(UidToken,      "uid-token",      Text,  optional)
QV_RECORD(TargetGetDetails)

}  // namespace quorvane
