#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an LDAP producer through the gateway; "ProviderType" is its first key.
#define QV_FIELDS_GatewayCreateProducerLdap(X)                                               \
  X(ProviderType,                  "ProviderType",                     Text,       optional) \
  X(BindDn,                        "bind-dn",                          Text,       optional) \
  X(BindDnPassword,                "bind-dn-password",                 Text,       optional) \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(ExternalUsername,              "external-username",                Text,       optional) \
  X(FixedUserClaimKeyname,         "fixed-user-claim-keyname",         Text,       optional) \
  X(GroupDn,                       "group-dn",                         Text,       optional) \
  X(HostProvider,                  "host-provider",                    Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(LdapCaCert,                    "ldap-ca-cert",                     Text,       optional) \
  X(LdapUrl,                       "ldap-url",                         Text,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(ProducerEncryptionKeyName,     "producer-encryption-key-name",     Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessDelay,             "secure-access-delay",              Int64,      optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessRdGatewayServer,   "secure-access-rd-gateway-server",  Text,       optional) \
  X(SecureAccessRdpDomain,         "secure-access-rdp-domain",         Text,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(Target,                        "target",                           List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(TokenExpiration,               "token-expiration",                 Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserAttribute,                 "user-attribute",                   Text,       optional) \
  X(UserDn,                        "user-dn",                          Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(GatewayCreateProducerLdap)

}  // namespace quorvane
