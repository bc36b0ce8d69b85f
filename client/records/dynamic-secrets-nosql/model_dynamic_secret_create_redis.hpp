#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Redis dynamic secret.
#define QV_FIELDS_DynamicSecretCreateRedis(X)                                        \
  X(AclRules,                  "acl-rules",                    Text,       optional) \
  X(CustomUsernameTemplate,    "custom-username-template",     Text,       optional) \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(Description,               "description",                  Text,       optional) \
  X(Host,                      "host",                         Text,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(Password,                  "password",                     Text,       optional) \
  X(PasswordLength,            "password-length",              Text,       optional) \
  X(Port,                      "port",                         Text,       optional) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(Ssl,                       "ssl",                          Bool,       optional) \
  X(SslCertificate,            "ssl-certificate",              Text,       optional) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TargetName,                "target-name",                  Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional) \
  X(Username,                  "username",                     Text,       optional)
QV_RECORD(DynamicSecretCreateRedis)

}  // namespace quorvane
