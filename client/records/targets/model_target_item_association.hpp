#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One association between a target and an item. "attributes" set to no map is present and goes
// as null; reading null leaves it absent.
#define QV_FIELDS_TargetItemAssociation(X)             \
  X(AssocId,      "assoc_id",     Text,      optional) \
  X(Attributes,   "attributes",   Map<Text>, nullable) \
  X(ClusterId,    "cluster_id",   Int64,     optional) \
  X(ItemName,     "item_name",    Text,      optional) \
  X(ItemType,     "item_type",    Text,      optional) \
  X(Relationship, "relationship", Text,      optional)
QV_RECORD(TargetItemAssociation)

}  // namespace quorvane
