#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the settings of a stored item.
#define QV_FIELDS_UpdateItem(X)                                                                      \
  X(ProviderType,                     "ProviderType",                          Text,       optional) \
  X(Accessibility,                    "accessibility",                         Text,       optional) \
  X(AddTag,                           "add-tag",                               List<Text>, optional) \
  X(CertFileData,                     "cert-file-data",                        Text,       optional) \
  X(CertificateFormat,                "certificate-format",                    Text,       optional) \
  X(ChangeEvent,                      "change-event",                          Text,       optional) \
  X(DeleteProtection,                 "delete_protection",                     Text,       optional) \
  X(Description,                      "description",                           Text,       optional) \
  X(ExpirationEventIn,                "expiration-event-in",                   List<Text>, optional) \
  X(HostProvider,                     "host-provider",                         Text,       optional) \
  X(Json,                             "json",                                  Bool,       optional) \
  X(MaxVersions,                      "max-versions",                          Text,       optional) \
  X(Name,                             "name",                                  Text,       required) \
  X(NewMetadata,                      "new-metadata",                          Text,       optional) \
  X(NewName,                          "new-name",                              Text,       optional) \
  X(RmTag,                            "rm-tag",                                List<Text>, optional) \
  X(RotateAfterDisconnect,            "rotate-after-disconnect",               Text,       optional) \
  X(SecureAccessAddHost,              "secure-access-add-host",                List<Text>, optional) \
  X(SecureAccessAllowExternalUser,    "secure-access-allow-external-user",     Text,       optional) \
  X(SecureAccessAllowPortForwading,   "secure-access-allow-port-forwading",    Bool,       optional) \
  X(SecureAccessApi,                  "secure-access-api",                     Text,       optional) \
  X(SecureAccessAwsAccountId,         "secure-access-aws-account-id",          Text,       optional) \
  X(SecureAccessAwsNativeCli,         "secure-access-aws-native-cli",          Bool,       optional) \
  X(SecureAccessAwsRegion,            "secure-access-aws-region",              Text,       optional) \
  X(SecureAccessBastionApi,           "secure-access-bastion-api",             Text,       optional) \
  X(SecureAccessBastionIssuer,        "secure-access-bastion-issuer",          Text,       optional) \
  X(SecureAccessBastionSsh,           "secure-access-bastion-ssh",             Text,       optional) \
  X(SecureAccessCertificateIssuer,    "secure-access-certificate-issuer",      Text,       optional) \
  X(SecureAccessClusterEndpoint,      "secure-access-cluster-endpoint",        Text,       optional) \
  X(SecureAccessDashboardUrl,         "secure-access-dashboard-url",           Text,       optional) \
  X(SecureAccessDbName,               "secure-access-db-name",                 Text,       optional) \
  X(SecureAccessDbSchema,             "secure-access-db-schema",               Text,       optional) \
  X(SecureAccessEnable,               "secure-access-enable",                  Text,       optional) \
  X(SecureAccessGateway,              "secure-access-gateway",                 Text,       optional) \
  X(SecureAccessHost,                 "secure-access-host",                    List<Text>, optional) \
  X(SecureAccessRdGatewayServer,      "secure-access-rd-gateway-server",       Text,       optional) \
  X(SecureAccessRdpDomain,            "secure-access-rdp-domain",              Text,       optional) \
  X(SecureAccessRdpUser,              "secure-access-rdp-user",                Text,       optional) \
  X(SecureAccessRmHost,               "secure-access-rm-host",                 List<Text>, optional) \
  X(SecureAccessSsh,                  "secure-access-ssh",                     Text,       optional) \
  X(SecureAccessSshCreds,             "secure-access-ssh-creds",               Text,       optional) \
  X(SecureAccessSshCredsUser,         "secure-access-ssh-creds-user",          Text,       optional) \
  X(SecureAccessUrl,                  "secure-access-url",                     Text,       optional) \
  X(SecureAccessUseInternalBastion,   "secure-access-use-internal-bastion",    Bool,       optional) \
  X(SecureAccessUseInternalSshAccess, "secure-access-use-internal-ssh-access", Bool,       optional) \
  X(SecureAccessWebBrowsing,          "secure-access-web-browsing",            Bool,       optional) \
  X(SecureAccessWebProxy,             "secure-access-web-proxy",               Bool,       optional) \
  X(Token,                            "token",                                 Text,       optional) \
  X(UidToken,                         "uid-token",                             Text,       optional)
QV_RECORD(UpdateItem)

}  // namespace quorvane
