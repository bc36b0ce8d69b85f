#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The general request that updates a rotated secret of any kind.
#define QV_FIELDS_UpdateRotatedSecret(X)                                                                            \
  X(ProviderType,                             "ProviderType",                                 Text,       optional) \
  X(AddTag,                                   "add-tag",                                      List<Text>, optional) \
  X(ApiId,                                    "api-id",                                       Text,       optional) \
  X(ApiKey,                                   "api-key",                                      Text,       optional) \
  X(AutoRotate,                               "auto-rotate",                                  Text,       optional) \
  X(AwsRegion,                                "aws-region",                                   Text,       optional) \
  X(CustomPayload,                            "custom-payload",                               Text,       optional) \
  X(Description,                              "description",                                  Text,       optional) \
  X(GcpKey,                                   "gcp-key",                                      Text,       optional) \
  X(GraceRotation,                            "grace-rotation",                               Text,       optional) \
  X(HostProvider,                             "host-provider",                                Text,       optional) \
  X(Json,                                     "json",                                         Bool,       optional) \
  X(KeepPrevVersion,                          "keep-prev-version",                            Text,       optional) \
  X(Key,                                      "key",                                          Text,       optional) \
  X(Name,                                     "name",                                         Text,       required) \
  X(NewMetadata,                              "new-metadata",                                 Text,       optional) \
  X(NewName,                                  "new-name",                                     Text,       optional) \
  X(NewVersion,                               "new-version",                                  Bool,       optional) \
  X(RmTag,                                    "rm-tag",                                       List<Text>, optional) \
  X(RotateAfterDisconnect,                    "rotate-after-disconnect",                      Text,       optional) \
  X(RotatedPassword,                          "rotated-password",                             Text,       optional) \
  X(RotatedUsername,                          "rotated-username",                             Text,       optional) \
  X(RotationHour,                             "rotation-hour",                                Int32,      optional) \
  X(RotationInterval,                         "rotation-interval",                            Text,       optional) \
  X(RotatorCredsType,                         "rotator-creds-type",                           Text,       optional) \
  X(RotatorCustomCmd,                         "rotator-custom-cmd",                           Text,       optional) \
  X(SamePassword,                             "same-password",                                Text,       optional) \
  X(SecureAccessAllowExternalUser,            "secure-access-allow-external-user",            Bool,       optional) \
  X(SecureAccessAwsAccountId,                 "secure-access-aws-account-id",                 Text,       optional) \
  X(SecureAccessAwsNativeCli,                 "secure-access-aws-native-cli",                 Bool,       optional) \
  X(SecureAccessBastionIssuer,                "secure-access-bastion-issuer",                 Text,       optional) \
  X(SecureAccessCertificateIssuer,            "secure-access-certificate-issuer",             Text,       optional) \
  X(SecureAccessDbName,                       "secure-access-db-name",                        Text,       optional) \
  X(SecureAccessDbSchema,                     "secure-access-db-schema",                      Text,       optional) \
  X(SecureAccessDisableConcurrentConnections, "secure-access-disable-concurrent-connections", Bool,       optional) \
  X(SecureAccessEnable,                       "secure-access-enable",                         Text,       optional) \
  X(SecureAccessHost,                         "secure-access-host",                           List<Text>, optional) \
  X(SecureAccessRdpDomain,                    "secure-access-rdp-domain",                     Text,       optional) \
  X(SecureAccessRdpUser,                      "secure-access-rdp-user",                       Text,       optional) \
  X(SecureAccessUrl,                          "secure-access-url",                            Text,       optional) \
  X(SecureAccessWeb,                          "secure-access-web",                            Bool,       optional) \
  X(SecureAccessWebBrowsing,                  "secure-access-web-browsing",                   Bool,       optional) \
  X(SecureAccessWebProxy,                     "secure-access-web-proxy",                      Bool,       optional) \
  X(SshPassword,                              "ssh-password",                                 Text,       optional) \
  X(SshUsername,                              "ssh-username",                                 Text,       optional) \
  X(StorageAccountKeyName,                    "storage-account-key-name",                     Text,       optional) \
  X(Token,                                    "token",                                        Text,       optional) \
  X(UidToken,                                 "uid-token",                                    Text,       optional) \
  X(UserAttribute,                            "user-attribute",                               Text,       optional) \
  X(UserDn,                                   "user-dn",                                      Text,       optional)
QV_RECORD(UpdateRotatedSecret)

}  // namespace quorvane
