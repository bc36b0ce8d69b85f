#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a Docker Hub dynamic secret.
#define QV_FIELDS_DynamicSecretUpdateDockerhub(X)                                    \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(Description,               "description",                  Text,       optional) \
  X(DockerhubPassword,         "dockerhub-password",           Text,       optional) \
  X(DockerhubTokenScopes,      "dockerhub-token-scopes",       Text,       optional) \
  X(DockerhubUsername,         "dockerhub-username",           Text,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(NewName,                   "new-name",                     Text,       optional) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TargetName,                "target-name",                  Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional)
QV_RECORD(DynamicSecretUpdateDockerhub)

}  // namespace quorvane
