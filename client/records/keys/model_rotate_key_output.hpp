#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a rotation or a rotation-settings change.
#define QV_FIELDS_RotateKeyOutput(X)                            \
  X(ClassicKeyGwUrl,  "classic_key_gw_url", Text,     optional) \
  X(ItemType,         "item_type",          Text,     optional) \
  X(NewItemVersion,   "new_item_version",   Int32,    optional) \
  X(NextRotationDate, "next_rotation_date", DateTime, optional)
QV_RECORD(RotateKeyOutput)

}  // namespace quorvane
