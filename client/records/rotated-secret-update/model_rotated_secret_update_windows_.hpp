#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The changes to the rotated secret "name" names, for an account on a Windows host.
#define QV_FIELDS_RotatedSecretUpdateWindows(X)                                               \
  X(AddTag,                        "add-tag",                           List<Text>, optional) \
  X(AuthenticationCredentials,     "authentication-credentials",        Text,       optional) \
  X(AutoRotate,                    "auto-rotate",                       Text,       optional) \
  X(DeleteProtection,              "delete_protection",                 Text,       optional) \
  X(Description,                   "description",                       Text,       optional) \
  X(Json,                          "json",                              Bool,       optional) \
  X(KeepPrevVersion,               "keep-prev-version",                 Text,       optional) \
  X(Key,                           "key",                               Text,       optional) \
  X(MaxVersions,                   "max-versions",                      Text,       optional) \
  X(Name,                          "name",                              Text,       required) \
  X(NewName,                       "new-name",                          Text,       optional) \
  X(PasswordLength,                "password-length",                   Text,       optional) \
  X(RmTag,                         "rm-tag",                            List<Text>, optional) \
  X(RotateAfterDisconnect,         "rotate-after-disconnect",           Text,       optional) \
  X(RotatedPassword,               "rotated-password",                  Text,       optional) \
  X(RotatedUsername,               "rotated-username",                  Text,       optional) \
  X(RotationEventIn,               "rotation-event-in",                 List<Text>, optional) \
  X(RotationHour,                  "rotation-hour",                     Int32,      optional) \
  X(RotationInterval,              "rotation-interval",                 Text,       optional) \
  X(RotatorType,                   "rotator-type",                      Text,       required) \
  X(SamePassword,                  "same-password",                     Text,       optional) \
  X(SecureAccessAllowExternalUser, "secure-access-allow-external-user", Bool,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",      Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer",  Text,       optional) \
  X(SecureAccessEnable,            "secure-access-enable",              Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",                List<Text>, optional) \
  X(SecureAccessRdpDomain,         "secure-access-rdp-domain",          Text,       optional) \
  X(SecureAccessRdpUser,           "secure-access-rdp-user",            Text,       optional) \
  X(Token,                         "token",                             Text,       optional) \
  X(UidToken,                      "uid-token",                         Text,       optional)
QV_RECORD(RotatedSecretUpdateWindows)

}  // namespace quorvane
