#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates an Azure target.
#define QV_FIELDS_CreateAzureTarget(X)                           \
  X(ClientId,           "client-id",             Text, optional) \
  X(ClientSecret,       "client-secret",         Text, optional) \
  X(Comment,            "comment",               Text, optional) \
  X(ConnectionType,     "connection-type",       Text, optional) \
  X(Description,        "description",           Text, optional) \
  X(Json,               "json",                  Bool, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(ResourceGroupName,  "resource-group-name",   Text, optional) \
  X(ResourceName,       "resource-name",         Text, optional) \
  X(SubscriptionId,     "subscription-id",       Text, optional) \
  X(TenantId,           "tenant-id",             Text, optional) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(UseGwCloudIdentity, "use-gw-cloud-identity", Bool, optional)
QV_RECORD(CreateAzureTarget)

}  // namespace quorvane
