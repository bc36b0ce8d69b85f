#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an MS SQL dynamic secret.
#define QV_FIELDS_DynamicSecretCreateMsSql(X)                                                \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(MssqlCreateStatements,         "mssql-create-statements",          Text,       optional) \
  X(MssqlDbname,                   "mssql-dbname",                     Text,       optional) \
  X(MssqlHost,                     "mssql-host",                       Text,       optional) \
  X(MssqlPassword,                 "mssql-password",                   Text,       optional) \
  X(MssqlPort,                     "mssql-port",                       Text,       optional) \
  X(MssqlRevocationStatements,     "mssql-revocation-statements",      Text,       optional) \
  X(MssqlUsername,                 "mssql-username",                   Text,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(ProducerEncryptionKeyName,     "producer-encryption-key-name",     Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessDbName,            "secure-access-db-name",            Text,       optional) \
  X(SecureAccessDbSchema,          "secure-access-db-schema",          Text,       optional) \
  X(SecureAccessDelay,             "secure-access-delay",              Int64,      optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(DynamicSecretCreateMsSql)

}  // namespace quorvane
