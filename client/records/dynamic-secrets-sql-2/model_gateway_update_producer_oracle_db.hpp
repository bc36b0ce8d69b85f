#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes an Oracle producer through the gateway.
#define QV_FIELDS_GatewayUpdateProducerOracleDb(X)                                           \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DbServerCertificates,          "db-server-certificates",           Text,       optional) \
  X(DbServerName,                  "db-server-name",                   Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(NewName,                       "new-name",                         Text,       optional) \
  X(OracleHost,                    "oracle-host",                      Text,       optional) \
  X(OraclePassword,                "oracle-password",                  Text,       optional) \
  X(OraclePort,                    "oracle-port",                      Text,       optional) \
  X(OracleRevocationStatements,    "oracle-revocation-statements",     Text,       optional) \
  X(OracleScreationStatements,     "oracle-screation-statements",      Text,       optional) \
  X(OracleServiceName,             "oracle-service-name",              Text,       optional) \
  X(OracleUsername,                "oracle-username",                  Text,       optional) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(ProducerEncryptionKeyName,     "producer-encryption-key-name",     Text,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessHost,              "secure-access-host",               List<Text>, optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(GatewayUpdateProducerOracleDb)

}  // namespace quorvane
