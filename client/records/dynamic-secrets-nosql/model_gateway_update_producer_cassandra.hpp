#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a Cassandra producer through the gateway.
#define QV_FIELDS_GatewayUpdateProducerCassandra(X)                                     \
  X(CassandraCreationStatements, "cassandra-creation-statements", Text,       optional) \
  X(CassandraHosts,              "cassandra-hosts",               Text,       optional) \
  X(CassandraPassword,           "cassandra-password",            Text,       optional) \
  X(CassandraPort,               "cassandra-port",                Text,       optional) \
  X(CassandraUsername,           "cassandra-username",            Text,       optional) \
  X(CustomUsernameTemplate,      "custom-username-template",      Text,       optional) \
  X(DeleteProtection,            "delete_protection",             Text,       optional) \
  X(Json,                        "json",                          Bool,       optional) \
  X(Name,                        "name",                          Text,       required) \
  X(NewName,                     "new-name",                      Text,       optional) \
  X(PasswordLength,              "password-length",               Text,       optional) \
  X(ProducerEncryptionKeyName,   "producer-encryption-key-name",  Text,       optional) \
  X(Ssl,                         "ssl",                           Bool,       optional) \
  X(SslCertificate,              "ssl-certificate",               Text,       optional) \
  X(Tags,                        "tags",                          List<Text>, optional) \
  X(TargetName,                  "target-name",                   Text,       optional) \
  X(Token,                       "token",                         Text,       optional) \
  X(UidToken,                    "uid-token",                     Text,       optional) \
  X(UserTtl,                     "user-ttl",                      Text,       optional)
QV_RECORD(GatewayUpdateProducerCassandra)

}  // namespace quorvane
