#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to change a key's automatic rotation.
#define QV_FIELDS_UpdateRotationSettings(X)                      \
  X(AutoRotate,       "auto-rotate",       Bool,       required) \
  X(Json,             "json",              Bool,       optional) \
  X(Name,             "name",              Text,       required) \
  X(RotationEventIn,  "rotation-event-in", List<Text>, optional) \
  X(RotationInterval, "rotation-interval", Int64,      optional) \
  X(Token,            "token",             Text,       optional) \
  X(UidToken,         "uid-token",         Text,       optional)
QV_RECORD(UpdateRotationSettings)

}  // namespace quorvane
