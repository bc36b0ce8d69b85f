#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a RabbitMQ dynamic secret.
#define QV_FIELDS_DynamicSecretUpdateRabbitMq(X)                                         \
  X(DeleteProtection,            "delete_protection",              Text,       optional) \
  X(Description,                 "description",                    Text,       optional) \
  X(Json,                        "json",                           Bool,       optional) \
  X(Name,                        "name",                           Text,       required) \
  X(NewName,                     "new-name",                       Text,       optional) \
  X(PasswordLength,              "password-length",                Text,       optional) \
  X(ProducerEncryptionKeyName,   "producer-encryption-key-name",   Text,       optional) \
  X(RabbitmqAdminPwd,            "rabbitmq-admin-pwd",             Text,       optional) \
  X(RabbitmqAdminUser,           "rabbitmq-admin-user",            Text,       optional) \
  X(RabbitmqServerUri,           "rabbitmq-server-uri",            Text,       optional) \
  X(RabbitmqUserConfPermission,  "rabbitmq-user-conf-permission",  Text,       optional) \
  X(RabbitmqUserReadPermission,  "rabbitmq-user-read-permission",  Text,       optional) \
  X(RabbitmqUserTags,            "rabbitmq-user-tags",             Text,       optional) \
  X(RabbitmqUserVhost,           "rabbitmq-user-vhost",            Text,       optional) \
  X(RabbitmqUserWritePermission, "rabbitmq-user-write-permission", Text,       optional) \
  X(SecureAccessEnable,          "secure-access-enable",           Text,       optional) \
  X(SecureAccessUrl,             "secure-access-url",              Text,       optional) \
  X(SecureAccessWeb,             "secure-access-web",              Bool,       optional) \
  X(SecureAccessWebBrowsing,     "secure-access-web-browsing",     Bool,       optional) \
  X(SecureAccessWebProxy,        "secure-access-web-proxy",        Bool,       optional) \
  X(Tags,                        "tags",                           List<Text>, optional) \
  X(TargetName,                  "target-name",                    Text,       optional) \
  X(Token,                       "token",                          Text,       optional) \
  X(UidToken,                    "uid-token",                      Text,       optional) \
  X(UserTtl,                     "user-ttl",                       Text,       optional)
QV_RECORD(DynamicSecretUpdateRabbitMq)

}  // namespace quorvane
