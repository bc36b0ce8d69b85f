#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an Azure target as the service reports them. The expiration date keeps its zone
// offset.
#define QV_FIELDS_AzureTargetDetails(X)                                      \
  X(AzureClientId,          "azure_client_id",           Text,     optional) \
  X(AzureClientSecret,      "azure_client_secret",       Text,     optional) \
  X(AzureResourceGroupName, "azure_resource_group_name", Text,     optional) \
  X(AzureResourceName,      "azure_resource_name",       Text,     optional) \
  X(AzureSubscriptionId,    "azure_subscription_id",     Text,     optional) \
  X(AzureTenantId,          "azure_tenant_id",           Text,     optional) \
  X(AzureUsername,          "azure_username",            Text,     optional) \
  X(ConnectionType,         "connection_type",           Text,     optional) \
  X(ExpirationDate,         "expiration_date",           DateTime, optional) \
  X(GraceRotatedSecretKey,  "grace_rotated_secret_key",  Text,     optional) \
  X(UseGwCloudIdentity,     "use_gw_cloud_identity",     Bool,     optional)
QV_RECORD(AzureTargetDetails)

}  // namespace quorvane
