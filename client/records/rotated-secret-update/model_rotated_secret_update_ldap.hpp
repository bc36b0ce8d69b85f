#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The changes to the rotated secret "name" names, for an LDAP account; "ProviderType" comes first.
#define QV_FIELDS_RotatedSecretUpdateLdap(X)                                                 \
  X(ProviderType,                  "ProviderType",                     Text,       optional) \
  X(AddTag,                        "add-tag",                          List<Text>, optional) \
  X(AuthenticationCredentials,     "authentication-credentials",       Text,       optional) \
  X(AutoRotate,                    "auto-rotate",                      Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(HostProvider,                  "host-provider",                    Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(KeepPrevVersion,               "keep-prev-version",                Text,       optional) \
  X(Key,                           "key",                              Text,       optional) \
  X(MaxVersions,                   "max-versions",                     Text,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(NewName,                       "new-name",                         Text,       optional) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(RmTag,                         "rm-tag",                           List<Text>, optional) \
  X(RotateAfterDisconnect,         "rotate-after-disconnect",          Text,       optional) \
  X(RotatedPassword,               "rotated-password",                 Text,       optional) \
  X(RotatedUsername,               "rotated-username",                 Text,       optional) \
  X(RotationEventIn,               "rotation-event-in",                List<Text>, optional) \
  X(RotationHour,                  "rotation-hour",                    Int32,      optional) \
  X(RotationInterval,              "rotation-interval",                Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessRdpDomain,         "secure-access-rdp-domain",         Text,       optional) \
  X(SecureAccessUrl,               "secure-access-url",                Text,       optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(SecureAccessWebBrowsing,       "secure-access-web-browsing",       Bool,       optional) \
  X(SecureAccessWebProxy,          "secure-access-web-proxy",          Bool,       optional) \
  X(Target,                        "target",                           List<Text>, optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserAttribute,                 "user-attribute",                   Text,       optional) \
  X(UserDn,                        "user-dn",                          Text,       optional)
QV_RECORD(RotatedSecretUpdateLdap)

}  // namespace quorvane
