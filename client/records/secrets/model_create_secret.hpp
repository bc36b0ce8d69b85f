#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a static secret.
#define QV_FIELDS_CreateSecret(X)                                                            \
  X(Accessibility,                 "accessibility",                    Text,       optional) \
  X(ChangeEvent,                   "change-event",                     Text,       optional) \
  X(CustomField,                   "custom-field",                     Map<Text>,  optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(Format,                        "format",                           Text,       optional) \
  X(InjectUrl,                     "inject-url",                       List<Text>, optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(MaxVersions,                   "max-versions",                     Text,       optional) \
  X(Metadata,                      "metadata",                         Text,       optional) \
  X(MultilineValue,                "multiline_value",                  Bool,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(Password,                      "password",                         Text,       optional) \
  X(ProtectionKey,                 "protection_key",                   Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessGateway,           "secure-access-gateway",            Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessRdpUser,           "secure-access-rdp-user",           Text,       optional) \
  X(SecureAccessSshCreds,          "secure-access-ssh-creds",          Text,       optional) \
  X(SecureAccessSshUser,           "secure-access-ssh-user",           Text,       optional) \
  X(SecureAccessUrl,               "secure-access-url",                Text,       optional) \
  X(SecureAccessWebBrowsing,       "secure-access-web-browsing",       Bool,       optional) \
  X(SecureAccessWebProxy,          "secure-access-web-proxy",          Bool,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(Type,                          "type",                             Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(Username,                      "username",                         Text,       optional) \
  X(Value,                         "value",                            Text,       required)
QV_RECORD(CreateSecret)

}  // namespace quorvane
