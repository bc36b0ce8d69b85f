#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a MySQL dynamic secret.
#define QV_FIELDS_DynamicSecretCreateMySql(X)                                                \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DbServerCertificates,          "db-server-certificates",           Text,       optional) \
  X(DbServerName,                  "db-server-name",                   Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(MysqlDbname,                   "mysql-dbname",                     Text,       optional) \
  X(MysqlHost,                     "mysql-host",                       Text,       optional) \
  X(MysqlPassword,                 "mysql-password",                   Text,       optional) \
  X(MysqlPort,                     "mysql-port",                       Text,       optional) \
  X(MysqlRevocationStatements,     "mysql-revocation-statements",      Text,       optional) \
  X(MysqlScreationStatements,      "mysql-screation-statements",       Text,       optional) \
  X(MysqlUsername,                 "mysql-username",                   Text,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(ProducerEncryptionKeyName,     "producer-encryption-key-name",     Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessDbName,            "secure-access-db-name",            Text,       optional) \
  X(SecureAccessDelay,             "secure-access-delay",              Int64,      optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(Ssl,                           "ssl",                              Bool,       optional) \
  X(SslCertificate,                "ssl-certificate",                  Text,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(DynamicSecretCreateMySql)

}  // namespace quorvane
