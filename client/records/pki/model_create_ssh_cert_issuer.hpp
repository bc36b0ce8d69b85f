#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an SSH certificate issuer.
#define QV_FIELDS_CreateSSHCertIssuer(X)                                                                  \
  X(ProviderType,                        "ProviderType",                            Text,       optional) \
  X(AllowedUsers,                        "allowed-users",                           Text,       required) \
  X(DeleteProtection,                    "delete_protection",                       Text,       optional) \
  X(Description,                         "description",                             Text,       optional) \
  X(Extensions,                          "extensions",                              Map<Text>,  optional) \
  X(ExternalUsername,                    "external-username",                       Text,       optional) \
  X(FixedUserClaimKeyname,               "fixed-user-claim-keyname",                Text,       optional) \
  X(HostProvider,                        "host-provider",                           Text,       optional) \
  X(Json,                                "json",                                    Bool,       optional) \
  X(Metadata,                            "metadata",                                Text,       optional) \
  X(Name,                                "name",                                    Text,       required) \
  X(Principals,                          "principals",                              Text,       optional) \
  X(SecureAccessApi,                     "secure-access-api",                       Text,       optional) \
  X(SecureAccessBastionApi,              "secure-access-bastion-api",               Text,       optional) \
  X(SecureAccessBastionSsh,              "secure-access-bastion-ssh",               Text,       optional) \
  X(SecureAccessEnable,                  "secure-access-enable",                    Text,       optional) \
  X(SecureAccessEnforceHostsRestriction, "secure-access-enforce-hosts-restriction", Bool,       optional) \
  X(SecureAccessGateway,                 "secure-access-gateway",                   Text,       optional) \
  X(SecureAccessHost,                    "secure-access-host",                      List<Text>, optional) \
  X(SecureAccessSsh,                     "secure-access-ssh",                       Text,       optional) \
  X(SecureAccessSshCredsUser,            "secure-access-ssh-creds-user",            Text,       optional) \
  X(SecureAccessUseInternalBastion,      "secure-access-use-internal-bastion",      Bool,       optional) \
  X(SecureAccessUseInternalSshAccess,    "secure-access-use-internal-ssh-access",   Bool,       optional) \
  X(SignerKeyName,                       "signer-key-name",                         Text,       required) \
  X(Tag,                                 "tag",                                     List<Text>, optional) \
  X(Target,                              "target",                                  List<Text>, optional) \
  X(Token,                               "token",                                   Text,       optional) \
  X(Ttl,                                 "ttl",                                     Int64,      required) \
  X(UidToken,                            "uid-token",                               Text,       optional)
QV_RECORD(CreateSSHCertIssuer)

}  // namespace quorvane
