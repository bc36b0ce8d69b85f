#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Redshift producer through the gateway.
#define QV_FIELDS_GatewayCreateProducerRedshift(X)                            \
  X(CreationStatements,     "creation-statements",      Text,       optional) \
  X(CustomUsernameTemplate, "custom-username-template", Text,       optional) \
  X(DeleteProtection,       "delete_protection",        Text,       optional) \
  X(Json,                   "json",                     Bool,       optional) \
  X(Name,                   "name",                     Text,       required) \
  X(PasswordLength,         "password-length",          Text,       optional) \
  X(ProducerEncryptionKey,  "producer-encryption-key",  Text,       optional) \
  X(RedshiftDbName,         "redshift-db-name",         Text,       optional) \
  X(RedshiftHost,           "redshift-host",            Text,       optional) \
  X(RedshiftPassword,       "redshift-password",        Text,       optional) \
  X(RedshiftPort,           "redshift-port",            Text,       optional) \
  X(RedshiftUsername,       "redshift-username",        Text,       optional) \
  X(SecureAccessEnable,     "secure-access-enable",     Text,       optional) \
  X(SecureAccessHost,       "secure-access-host",       List<Text>, optional) \
  X(Ssl,                    "ssl",                      Bool,       optional) \
  X(Tags,                   "tags",                     List<Text>, optional) \
  X(TargetName,             "target-name",              Text,       optional) \
  X(Token,                  "token",                    Text,       optional) \
  X(UidToken,               "uid-token",                Text,       optional) \
  X(UserTtl,                "user-ttl",                 Text,       optional)
QV_RECORD(GatewayCreateProducerRedshift)

}  // namespace quorvane
