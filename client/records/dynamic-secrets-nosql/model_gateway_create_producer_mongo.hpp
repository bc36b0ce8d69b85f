#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a MongoDB producer through the gateway.
#define QV_FIELDS_GatewayCreateProducerMongo(X)                                              \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(MongodbAtlasApiPrivateKey,     "mongodb-atlas-api-private-key",    Text,       optional) \
  X(MongodbAtlasApiPublicKey,      "mongodb-atlas-api-public-key",     Text,       optional) \
  X(MongodbAtlasProjectId,         "mongodb-atlas-project-id",         Text,       optional) \
  X(MongodbCustomData,             "mongodb-custom-data",              Text,       optional) \
  X(MongodbDefaultAuthDb,          "mongodb-default-auth-db",          Text,       optional) \
  X(MongodbHostPort,               "mongodb-host-port",                Text,       optional) \
  X(MongodbName,                   "mongodb-name",                     Text,       optional) \
  X(MongodbPassword,               "mongodb-password",                 Text,       optional) \
  X(MongodbRoles,                  "mongodb-roles",                    Text,       optional) \
  X(MongodbServerUri,              "mongodb-server-uri",               Text,       optional) \
  X(MongodbUriOptions,             "mongodb-uri-options",              Text,       optional) \
  X(MongodbUsername,               "mongodb-username",                 Text,       optional) \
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
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(GatewayCreateProducerMongo)

}  // namespace quorvane
