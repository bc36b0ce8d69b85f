/*
 * Describes a flat record that AuthMethodAccessInfo holds under "azure_ad_access_rules". Eight
 * bindings are lists, five of which narrow down the resource by group, id, name, provider and
 * type.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of an Azure AD auth method.
#define QV_FIELDS_AzureADAccessRules(X)                                            \
  X(AdEndpoint,               "ad_endpoint",                 Text,       optional) \
  X(BoundGroupIds,            "bound_group_ids",             List<Text>, optional) \
  X(BoundResourceGroups,      "bound_resource_groups",       List<Text>, optional) \
  X(BoundResourceIds,         "bound_resource_ids",          List<Text>, optional) \
  X(BoundResourceNames,       "bound_resource_names",        List<Text>, optional) \
  X(BoundResourceProviders,   "bound_resource_providers",    List<Text>, optional) \
  X(BoundResourceTypes,       "bound_resource_types",        List<Text>, optional) \
  X(BoundServicePrincipalIds, "bound_service_principal_ids", List<Text>, optional) \
  X(BoundSubscriptionIds,     "bound_subscription_ids",      List<Text>, optional) \
  X(BoundTenantId,            "bound_tenant_id",             Text,       optional) \
  X(Issuer,                   "issuer",                      Text,       optional) \
  X(JwksUri,                  "jwks_uri",                    Text,       optional) \
  X(UniqueIdentifier,         "unique_identifier",           Text,       optional)
// BoundTenantId is a single Text, unlike the other bound entries, so code that walks the bindings
// as lists has to treat it apart. All entries are optional, and an absent list can be told from an
// empty one only while the two are kept distinct.
QV_RECORD(AzureADAccessRules)

}  // namespace quorvane
