#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a migration: one flat set of keys holding the settings of every
// source kind side by side. name, si-target-name, si-users-path-template and target-location
// are required and written always, as empty texts when never set, whatever the source.
#define QV_FIELDS_GatewayCreateMigration(X)                                            \
  X(Var1passwordEmail,         "1password-email",               Text,        optional) \
  X(Var1passwordPassword,      "1password-password",            Text,        optional) \
  X(Var1passwordSecretKey,     "1password-secret-key",          Text,        optional) \
  X(Var1passwordUrl,           "1password-url",                 Text,        optional) \
  X(Var1passwordVaults,        "1password-vaults",              List<Text>,  optional) \
  X(ServiceAccountKeyDecoded,  "ServiceAccountKeyDecoded",      Text,        optional) \
  X(AdAutoRotate,              "ad-auto-rotate",                Text,        optional) \
  X(AdComputerBaseDn,          "ad-computer-base-dn",           Text,        optional) \
  X(AdDiscoverServices,        "ad-discover-services",          Text,        optional) \
  X(AdDiscoveryTypes,          "ad-discovery-types",            List<Text>,  optional) \
  X(AdDomainName,              "ad-domain-name",                Text,        optional) \
  X(AdDomainUsersPathTemplate, "ad-domain-users-path-template", Text,        optional) \
  X(AdLocalUsersIgnore,        "ad-local-users-ignore",         Text,        optional) \
  X(AdLocalUsersPathTemplate,  "ad-local-users-path-template",  Text,        optional) \
  X(AdOsFilter,                "ad-os-filter",                  Text,        optional) \
  X(AdRotationHour,            "ad-rotation-hour",              Int32,       optional) \
  X(AdRotationInterval,        "ad-rotation-interval",          Int32,       optional) \
  X(AdSraEnableRdp,            "ad-sra-enable-rdp",             Text,        optional) \
  X(AdSshPort,                 "ad-ssh-port",                   Text,        optional) \
  X(AdTargetFormat,            "ad-target-format",              Text,        optional) \
  X(AdTargetName,              "ad-target-name",                Text,        optional) \
  X(AdTargetsPathTemplate,     "ad-targets-path-template",      Text,        optional) \
  X(AdTargetsType,             "ad-targets-type",               Text,        optional) \
  X(AdUserBaseDn,              "ad-user-base-dn",               Text,        optional) \
  X(AdUserGroups,              "ad-user-groups",                Text,        optional) \
  X(AdWinrmOverHttp,           "ad-winrm-over-http",            Text,        optional) \
  X(AdWinrmPort,               "ad-winrm-port",                 Text,        optional) \
  X(AdDiscoverLocalUsers,      "ad_discover_local_users",       Text,        optional) \
  X(AwsKey,                    "aws-key",                       Text,        optional) \
  X(AwsKeyId,                  "aws-key-id",                    Text,        optional) \
  X(AwsRegion,                 "aws-region",                    Text,        optional) \
  X(AzureClientId,             "azure-client-id",               Text,        optional) \
  X(AzureKvName,               "azure-kv-name",                 Text,        optional) \
  X(AzureSecret,               "azure-secret",                  Text,        optional) \
  X(AzureTenantId,             "azure-tenant-id",               Text,        optional) \
  X(GcpKey,                    "gcp-key",                       Text,        optional) \
  X(HashiJson,                 "hashi-json",                    Text,        optional) \
  X(HashiNs,                   "hashi-ns",                      List<Text>,  optional) \
  X(HashiToken,                "hashi-token",                   Text,        optional) \
  X(HashiUrl,                  "hashi-url",                     Text,        optional) \
  X(Json,                      "json",                          Bool,        optional) \
  X(K8sCaCertificate,          "k8s-ca-certificate",            List<Int32>, optional) \
  X(K8sClientCertificate,      "k8s-client-certificate",        List<Int32>, optional) \
  X(K8sClientKey,              "k8s-client-key",                List<Int32>, optional) \
  X(K8sNamespace,              "k8s-namespace",                 Text,        optional) \
  X(K8sPassword,               "k8s-password",                  Text,        optional) \
  X(K8sSkipSystem,             "k8s-skip-system",               Bool,        optional) \
  X(K8sToken,                  "k8s-token",                     Text,        optional) \
  X(K8sUrl,                    "k8s-url",                       Text,        optional) \
  X(K8sUsername,               "k8s-username",                  Text,        optional) \
  X(Name,                      "name",                          Text,        required) \
  X(ProtectionKey,             "protection-key",                Text,        optional) \
  X(SiAutoRotate,              "si-auto-rotate",                Text,        optional) \
  X(SiRotationHour,            "si-rotation-hour",              Int32,       optional) \
  X(SiRotationInterval,        "si-rotation-interval",          Int32,       optional) \
  X(SiSraEnableRdp,            "si-sra-enable-rdp",             Text,        optional) \
  X(SiTargetName,              "si-target-name",                Text,        required) \
  X(SiUserGroups,              "si-user-groups",                Text,        optional) \
  X(SiUsersIgnore,             "si-users-ignore",               Text,        optional) \
  X(SiUsersPathTemplate,       "si-users-path-template",        Text,        required) \
  X(TargetLocation,            "target-location",               Text,        required) \
  X(Token,                     "token",                         Text,        optional) \
  X(Type,                      "type",                          Text,        optional) \
  X(UidToken,                  "uid-token",                     Text,        optional)
QV_RECORD(GatewayCreateMigration)

}  // namespace quorvane
