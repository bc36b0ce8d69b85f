/*
 * Describes a flat record that AuthMethodAccessInfo holds under "gcp_access_rules", with bindings
 * as lists and labels as a map.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of a GCP auth method.
#define QV_FIELDS_GCPAccessRules(X)                                       \
  X(Audience,             "audience",               Text,       optional) \
  X(BoundLabels,          "bound_labels",           Map<Text>,  optional) \
  X(BoundProjects,        "bound_projects",         List<Text>, optional) \
  X(BoundRegions,         "bound_regions",          List<Text>, optional) \
  X(BoundServiceAccounts, "bound_service_accounts", List<Text>, optional) \
  X(BoundZones,           "bound_zones",            List<Text>, optional) \
  X(ServiceAccount,       "service_account",        Text,       optional) \
  X(Type,                 "type",                   Text,       optional) \
  X(UniqueIdentifier,     "unique_identifier",      Text,       optional)
// BoundLabels maps a label name to a text, as in {"env": "prod"}, so a name holds one value.
// ServiceAccount is a single Text, separate from the BoundServiceAccounts list.
QV_RECORD(GCPAccessRules)

}  // namespace quorvane
