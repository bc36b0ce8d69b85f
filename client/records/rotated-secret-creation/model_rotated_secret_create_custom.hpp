#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a rotated secret for a custom rotator.
#define QV_FIELDS_RotatedSecretCreateCustom(X)                                                \
  X(AuthenticationCredentials,     "authentication-credentials",        Text,       optional) \
  X(AutoRotate,                    "auto-rotate",                       Text,       optional) \
  X(CustomPayload,                 "custom-payload",                    Text,       optional) \
  X(DeleteProtection,              "delete_protection",                 Text,       optional) \
  X(Description,                   "description",                       Text,       optional) \
  X(EnablePasswordPolicy,          "enable-password-policy",            Text,       optional) \
  X(Json,                          "json",                              Bool,       optional) \
  X(Key,                           "key",                               Text,       optional) \
  X(MaxVersions,                   "max-versions",                      Text,       optional) \
  X(Name,                          "name",                              Text,       required) \
  X(PasswordLength,                "password-length",                   Text,       optional) \
  X(RotateAfterDisconnect,         "rotate-after-disconnect",           Text,       optional) \
  X(RotationEventIn,               "rotation-event-in",                 List<Text>, optional) \
  X(RotationHour,                  "rotation-hour",                     Int32,      optional) \
  X(RotationInterval,              "rotation-interval",                 Text,       optional) \
  X(SecureAccessAllowExternalUser, "secure-access-allow-external-user", Bool,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",      Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer",  Text,       optional) \
  X(SecureAccessEnable,            "secure-access-enable",              Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",                List<Text>, optional) \
  X(SecureAccessRdpDomain,         "secure-access-rdp-domain",          Text,       optional) \
  X(SecureAccessRdpUser,           "secure-access-rdp-user",            Text,       optional) \
  X(SecureAccessSshUser,           "secure-access-ssh-user",            Text,       optional) \
  X(SecureAccessUrl,               "secure-access-url",                 Text,       optional) \
  X(SecureAccessWeb,               "secure-access-web",                 Bool,       optional) \
  X(SecureAccessWebBrowsing,       "secure-access-web-browsing",        Bool,       optional) \
  X(SecureAccessWebProxy,          "secure-access-web-proxy",           Bool,       optional) \
  X(Tags,                          "tags",                              List<Text>, optional) \
  X(TargetName,                    "target-name",                       Text,       required) \
  X(TimeoutSec,                    "timeout-sec",                       Int64,      optional) \
  X(Token,                         "token",                             Text,       optional) \
  X(UidToken,                      "uid-token",                         Text,       optional) \
  X(UseCapitalLetters,             "use-capital-letters",               Text,       optional) \
  X(UseLowerLetters,               "use-lower-letters",                 Text,       optional) \
  X(UseNumbers,                    "use-numbers",                       Text,       optional) \
  X(UseSpecialCharacters,          "use-special-characters",            Text,       optional)
QV_RECORD(RotatedSecretCreateCustom)

}  // namespace quorvane
