#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_bastions_list.hpp"
#include "quorvane/records/items/model_certificate_issue_info.hpp"
#include "quorvane/records/items/model_gateway_details_for_item_reply_obj.hpp"
#include "quorvane/records/items/model_item_general_info.hpp"
#include "quorvane/records/items/model_item_target_association.hpp"
#include "quorvane/records/items/model_item_version.hpp"
#include "quorvane/records/items/model_item_wexl_sync_association.hpp"
#include "quorvane/records/items/model_linked_details.hpp"
#include "quorvane/records/items/model_rule_assigner.hpp"
#include "quorvane/records/items/model_target_item_version.hpp"

namespace quorvane {

// The description of one stored item.
#define QV_FIELDS_Item(X)                                                                                  \
  X(AccessDate,              "access_date",                 DateTime,                            optional) \
  X(AccessDateDisplay,       "access_date_display",         Text,                                optional) \
  X(AccessRequestStatus,     "access_request_status",       Text,                                optional) \
  X(AutoRotate,              "auto_rotate",                 Bool,                                optional) \
  X(BastionDetails,          "bastion_details",             BastionsList,                        optional) \
  X(CertIssuerSignerKeyName, "cert_issuer_signer_key_name", Text,                                optional) \
  X(CertificateIssueDetails, "certificate_issue_details",   CertificateIssueInfo,                optional) \
  X(Certificates,            "certificates",                Text,                                optional) \
  X(ClientPermissions,       "client_permissions",          List<Text>,                          optional) \
  X(CreationDate,            "creation_date",               DateTime,                            optional) \
  X(CustomerFragmentId,      "customer_fragment_id",        Text,                                optional) \
  X(DeleteProtection,        "delete_protection",           Bool,                                optional) \
  X(DeletionDate,            "deletion_date",               DateTime,                            optional) \
  X(DisplayId,               "display_id",                  Text,                                optional) \
  X(GatewayDetails,          "gateway_details",             List<GatewayDetailsForItemReplyObj>, optional) \
  X(IsAccessRequestEnabled,  "is_access_request_enabled",   Bool,                                optional) \
  X(IsEnabled,               "is_enabled",                  Bool,                                optional) \
  X(ItemAccessibility,       "item_accessibility",          Int64,                               optional) \
  X(ItemGeneralInfo,         "item_general_info",           ItemGeneralInfo,                     optional) \
  X(ItemId,                  "item_id",                     Int64,                               optional) \
  X(ItemMetadata,            "item_metadata",               Text,                                optional) \
  X(ItemName,                "item_name",                   Text,                                optional) \
  X(ItemSize,                "item_size",                   Int64,                               optional) \
  X(ItemState,               "item_state",                  Text,                                optional) \
  X(ItemSubType,             "item_sub_type",               Text,                                optional) \
  X(ItemTags,                "item_tags",                   List<Text>,                          optional) \
  X(ItemTargetsAssoc,        "item_targets_assoc",          List<ItemTargetAssociation>,         optional) \
  X(ItemType,                "item_type",                   Text,                                optional) \
  X(ItemVersions,            "item_versions",               List<ItemVersion>,                   optional) \
  X(LastRotationDate,        "last_rotation_date",          DateTime,                            optional) \
  X(LastVersion,             "last_version",                Int32,                               optional) \
  X(LinkedDetails,           "linked_details",              LinkedDetails,                       optional) \
  X(ModificationDate,        "modification_date",           DateTime,                            optional) \
  X(NextRotationDate,        "next_rotation_date",          DateTime,                            optional) \
  X(ProtectionKeyName,       "protection_key_name",         Text,                                optional) \
  X(ProtectionKeyType,       "protection_key_type",         Text,                                optional) \
  X(PublicValue,             "public_value",                Text,                                optional) \
  X(RotationInterval,        "rotation_interval",           Int64,                               optional) \
  X(SharedBy,                "shared_by",                   RuleAssigner,                        optional) \
  X(TargetVersions,          "target_versions",             List<TargetItemVersion>,             optional) \
  X(WexlSyncAssociatedItems, "wexl_sync_associated_items",  List<ItemWEXLSyncAssociation>,       optional) \
  X(WithCustomerFragment,    "with_customer_fragment",      Bool,                                optional)
// Issuer settings can be reached by two paths, certificate_issue_details here and
// cert_issue_details inside item_general_info; they are separate fields of one type, so setting
// one leaves the other alone. next_rotation_date is likewise a field in its own right beside
// last_rotation_date and rotation_interval. last_version is an Int32, up to 2147483647, while
// item_id and item_size are Int64. certificates is one Text despite its plural name. When adding a
// row, keep the backslash on each row but the last, and put no // comment between rows, since it
// would swallow the rows joined after it.
QV_RECORD(Item)

}  // namespace quorvane
