#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_item_version.hpp"
#include "quorvane/records/targets/model_target_item_association.hpp"

namespace quorvane {

// One target as a whole, whatever its kind: identity, dates, permissions, versions and item
// associations.
#define QV_FIELDS_Target(X)                                                                     \
  X(AccessDate,             "access_date",               DateTime,                    optional) \
  X(AccessDateDisplay,      "access_date_display",       Text,                        optional) \
  X(AccessRequestStatus,    "access_request_status",     Text,                        optional) \
  X(Attributes,             "attributes",                Map<Any>,                    optional) \
  X(ClientPermissions,      "client_permissions",        List<Text>,                  optional) \
  X(Comment,                "comment",                   Text,                        optional) \
  X(CreationDate,           "creation_date",             DateTime,                    optional) \
  X(IsAccessRequestEnabled, "is_access_request_enabled", Bool,                        optional) \
  X(LastVersion,            "last_version",              Int32,                       optional) \
  X(ModificationDate,       "modification_date",         DateTime,                    optional) \
  X(ParentTargetName,       "parent_target_name",        Text,                        optional) \
  X(ProtectionKeyName,      "protection_key_name",       Text,                        optional) \
  X(TargetDetails,          "target_details",            Text,                        optional) \
  X(TargetId,               "target_id",                 Int64,                       optional) \
  X(TargetItemsAssoc,       "target_items_assoc",        List<TargetItemAssociation>, optional) \
  X(TargetName,             "target_name",               Text,                        optional) \
  X(TargetSubType,          "target_sub_type",           Text,                        optional) \
  X(TargetType,             "target_type",               Text,                        optional) \
  X(TargetVersions,         "target_versions",           List<ItemVersion>,           optional) \
  X(WithCustomerFragment,   "with_customer_fragment",    Bool,                        optional)
QV_RECORD(Target)

}  // namespace quorvane
