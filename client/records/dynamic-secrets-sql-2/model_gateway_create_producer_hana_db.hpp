#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a HANA producer through the gateway.
#define QV_FIELDS_GatewayCreateProducerHanaDb(X)                                             \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(HanaDbname,                    "hana-dbname",                      Text,       optional) \
  X(HanadbCreateStatements,        "hanadb-create-statements",         Text,       optional) \
  X(HanadbHost,                    "hanadb-host",                      Text,       optional) \
  X(HanadbPassword,                "hanadb-password",                  Text,       optional) \
  X(HanadbPort,                    "hanadb-port",                      Text,       optional) \
  X(HanadbRevocationStatements,    "hanadb-revocation-statements",     Text,       optional) \
  X(HanadbUsername,                "hanadb-username",                  Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(ProducerEncryptionKeyName,     "producer-encryption-key-name",     Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessDbName,            "secure-access-db-name",            Text,       optional) \
  X(SecureAccessDbSchema,          "secure-access-db-schema",          Text,       optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(GatewayCreateProducerHanaDb)

}  // namespace quorvane
