/*
 * Declares one synchronisation link, held in the wexl_sync_associated_items list of Item.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_wexl_sync_info.hpp"

namespace quorvane {

// An item's association for universal-secrets-connector synchronisation.
#define QV_FIELDS_ItemWEXLSyncAssociation(X)          \
  X(AssocId,    "assoc_id",   Text,         optional) \
  X(Attributes, "attributes", WexlSyncInfo, optional) \
  X(ItemId,     "item_id",    Int64,        optional) \
  X(ItemName,   "item_name",  Text,         optional) \
  X(ItemType,   "item_type",  Text,         optional)
// attributes is a WexlSyncInfo record here, not the map of texts that ItemTargetAssociation has
// under the same name.
QV_RECORD(ItemWEXLSyncAssociation)

}  // namespace quorvane
