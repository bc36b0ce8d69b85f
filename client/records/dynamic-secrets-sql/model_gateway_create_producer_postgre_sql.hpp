#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a PostgreSQL producer through the gateway.
#define QV_FIELDS_GatewayCreateProducerPostgreSQL(X)                                         \
  X(CreationStatements,            "creation-statements",              Text,       optional) \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(PostgresqlDbName,              "postgresql-db-name",               Text,       optional) \
  X(PostgresqlHost,                "postgresql-host",                  Text,       optional) \
  X(PostgresqlPassword,            "postgresql-password",              Text,       optional) \
  X(PostgresqlPort,                "postgresql-port",                  Text,       optional) \
  X(PostgresqlUsername,            "postgresql-username",              Text,       optional) \
  X(ProducerEncryptionKey,         "producer-encryption-key",          Text,       optional) \
  X(RevocationStatement,           "revocation-statement",             Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessDbName,            "secure-access-db-name",            Text,       optional) \
  X(SecureAccessDbSchema,          "secure-access-db-schema",          Text,       optional) \
  X(SecureAccessDelay,             "secure-access-delay",              Int64,      optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(Ssl,                           "ssl",                              Bool,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(GatewayCreateProducerPostgreSQL)

}  // namespace quorvane
