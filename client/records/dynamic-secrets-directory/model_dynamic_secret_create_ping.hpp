#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Ping dynamic secret.
#define QV_FIELDS_DynamicSecretCreatePing(X)                                               \
  X(DeleteProtection,             "delete_protection",               Text,       optional) \
  X(Description,                  "description",                     Text,       optional) \
  X(Json,                         "json",                            Bool,       optional) \
  X(Name,                         "name",                            Text,       required) \
  X(PingAdministrativePort,       "ping-administrative-port",        Text,       optional) \
  X(PingAtmId,                    "ping-atm-id",                     Text,       optional) \
  X(PingAuthorizationPort,        "ping-authorization-port",         Text,       optional) \
  X(PingCertSubjectDn,            "ping-cert-subject-dn",            Text,       optional) \
  X(PingClientAuthenticationType, "ping-client-authentication-type", Text,       optional) \
  X(PingEnforceReplayPrevention,  "ping-enforce-replay-prevention",  Text,       optional) \
  X(PingGrantTypes,               "ping-grant-types",                List<Text>, optional) \
  X(PingIssuerDn,                 "ping-issuer-dn",                  Text,       optional) \
  X(PingJwks,                     "ping-jwks",                       Text,       optional) \
  X(PingJwksUrl,                  "ping-jwks-url",                   Text,       optional) \
  X(PingPassword,                 "ping-password",                   Text,       optional) \
  X(PingPrivilegedUser,           "ping-privileged-user",            Text,       optional) \
  X(PingRedirectUris,             "ping-redirect-uris",              List<Text>, optional) \
  X(PingRestrictedScopes,         "ping-restricted-scopes",          List<Text>, optional) \
  X(PingSigningAlgo,              "ping-signing-algo",               Text,       optional) \
  X(PingUrl,                      "ping-url",                        Text,       optional) \
  X(ProducerEncryptionKeyName,    "producer-encryption-key-name",    Text,       optional) \
  X(Tags,                         "tags",                            List<Text>, optional) \
  X(TargetName,                   "target-name",                     Text,       optional) \
  X(Token,                        "token",                           Text,       optional) \
  X(UidToken,                     "uid-token",                       Text,       optional) \
  X(UserTtl,                      "user-ttl",                        Text,       optional)
QV_RECORD(DynamicSecretCreatePing)

}  // namespace quorvane
