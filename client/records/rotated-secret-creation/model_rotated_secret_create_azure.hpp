#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a rotated secret for an Azure account.
#define QV_FIELDS_RotatedSecretCreateAzure(X)                                                                       \
  X(ApiId,                                    "api-id",                                       Text,       optional) \
  X(ApiKey,                                   "api-key",                                      Text,       optional) \
  X(ApplicationId,                            "application-id",                               Text,       optional) \
  X(AuthenticationCredentials,                "authentication-credentials",                   Text,       optional) \
  X(AutoRotate,                               "auto-rotate",                                  Text,       optional) \
  X(DeleteProtection,                         "delete_protection",                            Text,       optional) \
  X(Description,                              "description",                                  Text,       optional) \
  X(ExplicitlySetSa,                          "explicitly-set-sa",                            Text,       optional) \
  X(GraceRotation,                            "grace-rotation",                               Text,       optional) \
  X(GraceRotationHour,                        "grace-rotation-hour",                          Int32,      optional) \
  X(GraceRotationInterval,                    "grace-rotation-interval",                      Text,       optional) \
  X(Json,                                     "json",                                         Bool,       optional) \
  X(Key,                                      "key",                                          Text,       optional) \
  X(MaxVersions,                              "max-versions",                                 Text,       optional) \
  X(Name,                                     "name",                                         Text,       required) \
  X(PasswordLength,                           "password-length",                              Text,       optional) \
  X(ResourceGroupName,                        "resource-group-name",                          Text,       optional) \
  X(ResourceName,                             "resource-name",                                Text,       optional) \
  X(RotateAfterDisconnect,                    "rotate-after-disconnect",                      Text,       optional) \
  X(RotationEventIn,                          "rotation-event-in",                            List<Text>, optional) \
  X(RotationHour,                             "rotation-hour",                                Int32,      optional) \
  X(RotationInterval,                         "rotation-interval",                            Text,       optional) \
  X(RotatorType,                              "rotator-type",                                 Text,       required) \
  X(SecureAccessDisableConcurrentConnections, "secure-access-disable-concurrent-connections", Bool,       optional) \
  X(SecureAccessEnable,                       "secure-access-enable",                         Text,       optional) \
  X(SecureAccessUrl,                          "secure-access-url",                            Text,       optional) \
  X(SecureAccessWeb,                          "secure-access-web",                            Bool,       optional) \
  X(SecureAccessWebBrowsing,                  "secure-access-web-browsing",                   Bool,       optional) \
  X(SecureAccessWebProxy,                     "secure-access-web-proxy",                      Bool,       optional) \
  X(StorageAccountKeyName,                    "storage-account-key-name",                     Text,       optional) \
  X(Tags,                                     "tags",                                         List<Text>, optional) \
  X(TargetName,                               "target-name",                                  Text,       required) \
  X(Token,                                    "token",                                        Text,       optional) \
  X(UidToken,                                 "uid-token",                                    Text,       optional) \
  X(Username,                                 "username",                                     Text,       optional)
QV_RECORD(RotatedSecretCreateAzure)

}  // namespace quorvane
