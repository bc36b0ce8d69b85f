/*
 * Declares one link from an item to a target, held in the item_targets_assoc list of Item.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An item's association with a target.
#define QV_FIELDS_ItemTargetAssociation(X)          \
  X(AssocId,    "assoc_id",    Text,      optional) \
  X(Attributes, "attributes",  Map<Text>, optional) \
  X(TargetId,   "target_id",   Int64,     optional) \
  X(TargetName, "target_name", Text,      optional) \
  X(TargetType, "target_type", Text,      optional)
// assoc_id is Text while target_id is Int64, so they aren't interchangeable.
QV_RECORD(ItemTargetAssociation)

}  // namespace quorvane
