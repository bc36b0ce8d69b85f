#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_certificate_version_info.hpp"

namespace quorvane {

// One version of an item as held on a target.
#define QV_FIELDS_TargetItemVersion(X)                                                    \
  X(AccessDate,             "access_date",              DateTime,               optional) \
  X(AccessDateDisplay,      "access_date_display",      Text,                   optional) \
  X(AccessId,               "access_id",                Text,                   optional) \
  X(CertificateVersionInfo, "certificate_version_info", CertificateVersionInfo, optional) \
  X(CreationDate,           "creation_date",            DateTime,               optional) \
  X(CustomerFragmentId,     "customer_fragment_id",     Text,                   optional) \
  X(DeletionDate,           "deletion_date",            DateTime,               optional) \
  X(ItemVersionState,       "item_version_state",       Text,                   optional) \
  X(LatestVersion,          "latest_version",           Bool,                   optional) \
  X(ModificationDate,       "modification_date",        DateTime,               optional) \
  X(ProtectionKeyName,      "protection_key_name",      Text,                   optional) \
  X(TargetName,             "target_name",              Text,                   optional) \
  X(UniqueIdentifier,       "unique_identifier",        Text,                   optional) \
  X(Version,                "version",                  Int32,                  optional) \
  X(WithCustomerFragment,   "with_customer_fragment",   Bool,                   optional)
QV_RECORD(TargetItemVersion)

}  // namespace quorvane
