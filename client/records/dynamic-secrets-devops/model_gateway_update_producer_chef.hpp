#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a Chef producer through the gateway.
#define QV_FIELDS_GatewayUpdateProducerChef(X)                                       \
  X(ChefOrgs,                  "chef-orgs",                    Text,       optional) \
  X(ChefServerKey,             "chef-server-key",              Text,       optional) \
  X(ChefServerUrl,             "chef-server-url",              Text,       optional) \
  X(ChefServerUsername,        "chef-server-username",         Text,       optional) \
  X(CustomUsernameTemplate,    "custom-username-template",     Text,       optional) \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(NewName,                   "new-name",                     Text,       optional) \
  X(PasswordLength,            "password-length",              Text,       optional) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(SkipSsl,                   "skip-ssl",                     Bool,       optional) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TargetName,                "target-name",                  Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional)
QV_RECORD(GatewayUpdateProducerChef)

}  // namespace quorvane
