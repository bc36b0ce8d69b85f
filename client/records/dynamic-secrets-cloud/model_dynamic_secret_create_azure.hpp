#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an Azure dynamic secret.
#define QV_FIELDS_DynamicSecretCreateAzure(X)                                        \
  X(AppObjId,                  "app-obj-id",                   Text,       optional) \
  X(AzureAdministrativeUnit,   "azure-administrative-unit",    Text,       optional) \
  X(AzureClientId,             "azure-client-id",              Text,       optional) \
  X(AzureClientSecret,         "azure-client-secret",          Text,       optional) \
  X(AzureTenantId,             "azure-tenant-id",              Text,       optional) \
  X(CustomUsernameTemplate,    "custom-username-template",     Text,       optional) \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(Description,               "description",                  Text,       optional) \
  X(FixedUserClaimKeyname,     "fixed-user-claim-keyname",     Text,       optional) \
  X(FixedUserOnly,             "fixed-user-only",              Bool,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(PasswordLength,            "password-length",              Text,       optional) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(SecureAccessEnable,        "secure-access-enable",         Text,       optional) \
  X(SecureAccessUrl,           "secure-access-url",            Text,       optional) \
  X(SecureAccessWeb,           "secure-access-web",            Bool,       optional) \
  X(SecureAccessWebBrowsing,   "secure-access-web-browsing",   Bool,       optional) \
  X(SecureAccessWebProxy,      "secure-access-web-proxy",      Bool,       optional) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TargetName,                "target-name",                  Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserGroupObjId,            "user-group-obj-id",            Text,       optional) \
  X(UserPortalAccess,          "user-portal-access",           Bool,       optional) \
  X(UserPrincipalName,         "user-principal-name",          Text,       optional) \
  X(UserProgrammaticAccess,    "user-programmatic-access",     Bool,       optional) \
  X(UserRoleTemplateId,        "user-role-template-id",        Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional)
QV_RECORD(DynamicSecretCreateAzure)

}  // namespace quorvane
