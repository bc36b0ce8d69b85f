#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One rotator of the gateway.
#define QV_FIELDS_Rotator(X)                                \
  X(Id,               "id",                Int64, optional) \
  X(LastError,        "last_error",        Text,  optional) \
  X(Name,             "name",              Text,  optional) \
  X(RotationInterval, "rotation_interval", Int32, optional) \
  X(Type,             "type",              Text,  optional)
// rotation_interval is an Int32 here, while Item declares the same quoted name as Int64, so
// copying a value from an Item can narrow it.
QV_RECORD(Rotator)

}  // namespace quorvane
