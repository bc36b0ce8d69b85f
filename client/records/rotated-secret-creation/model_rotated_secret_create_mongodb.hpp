#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a rotated secret for a MongoDB database account.
#define QV_FIELDS_RotatedSecretCreateMongodb(X)                                              \
  X(AuthenticationCredentials,     "authentication-credentials",       Text,       optional) \
  X(AutoRotate,                    "auto-rotate",                      Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(Key,                           "key",                              Text,       optional) \
  X(MaxVersions,                   "max-versions",                     Text,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(RotateAfterDisconnect,         "rotate-after-disconnect",          Text,       optional) \
  X(RotatedPassword,               "rotated-password",                 Text,       optional) \
  X(RotatedUsername,               "rotated-username",                 Text,       optional) \
  X(RotationEventIn,               "rotation-event-in",                List<Text>, optional) \
  X(RotationHour,                  "rotation-hour",                    Int32,      optional) \
  X(RotationInterval,              "rotation-interval",                Text,       optional) \
  X(RotatorType,                   "rotator-type",                     Text,       required) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessDbName,            "secure-access-db-name",            Text,       optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       required) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional)
QV_RECORD(RotatedSecretCreateMongodb)

}  // namespace quorvane
