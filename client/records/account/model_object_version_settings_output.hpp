#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The versioning of one item type.
#define QV_FIELDS_ObjectVersionSettingsOutput(X) \
  X(ItemType,    "item-type",    Text, optional) \
  X(MaxVersions, "max-versions", Text, optional)
QV_RECORD(ObjectVersionSettingsOutput)

}  // namespace quorvane
