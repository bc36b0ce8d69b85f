#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an RDP producer through the gateway.
#define QV_FIELDS_GatewayCreateProducerRdp(X)                                                 \
  X(AllowUserExtendSession,        "allow-user-extend-session",         Int64,      optional) \
  X(CustomUsernameTemplate,        "custom-username-template",          Text,       optional) \
  X(DeleteProtection,              "delete_protection",                 Text,       optional) \
  X(FixedUserClaimKeyname,         "fixed-user-claim-keyname",          Text,       optional) \
  X(FixedUserOnly,                 "fixed-user-only",                   Text,       optional) \
  X(Json,                          "json",                              Bool,       optional) \
  X(Name,                          "name",                              Text,       required) \
  X(PasswordLength,                "password-length",                   Text,       optional) \
  X(ProducerEncryptionKeyName,     "producer-encryption-key-name",      Text,       optional) \
  X(RdpAdminName,                  "rdp-admin-name",                    Text,       optional) \
  X(RdpAdminPwd,                   "rdp-admin-pwd",                     Text,       optional) \
  X(RdpHostName,                   "rdp-host-name",                     Text,       optional) \
  X(RdpHostPort,                   "rdp-host-port",                     Text,       optional) \
  X(RdpUserGroups,                 "rdp-user-groups",                   Text,       optional) \
  X(SecureAccessAllowExternalUser, "secure-access-allow-external-user", Bool,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",      Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer",  Text,       optional) \
  X(SecureAccessDelay,             "secure-access-delay",               Int64,      optional) \
  X(SecureAccessEnable,            "secure-access-enable",              Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",                List<Text>, optional) \
  X(SecureAccessRdGatewayServer,   "secure-access-rd-gateway-server",   Text,       optional) \
  X(SecureAccessRdpDomain,         "secure-access-rdp-domain",          Text,       optional) \
  X(SecureAccessRdpUser,           "secure-access-rdp-user",            Text,       optional) \
  X(Tags,                          "tags",                              List<Text>, optional) \
  X(TargetName,                    "target-name",                       Text,       optional) \
  X(Token,                         "token",                             Text,       optional) \
  X(UidToken,                      "uid-token",                         Text,       optional) \
  X(UserTtl,                       "user-ttl",                          Text,       optional) \
  X(WarnUserBeforeExpiration,      "warn-user-before-expiration",       Int64,      optional)
QV_RECORD(GatewayCreateProducerRdp)

}  // namespace quorvane
