#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a GCP dynamic secret.
#define QV_FIELDS_DynamicSecretUpdateGcp(X)                                          \
  X(CustomUsernameTemplate,    "custom-username-template",     Text,       optional) \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(Description,               "description",                  Text,       optional) \
  X(GcpCredType,               "gcp-cred-type",                Text,       optional) \
  X(GcpKey,                    "gcp-key",                      Text,       optional) \
  X(GcpKeyAlgo,                "gcp-key-algo",                 Text,       optional) \
  X(GcpSaEmail,                "gcp-sa-email",                 Text,       optional) \
  X(GcpTokenScopes,            "gcp-token-scopes",             Text,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(NewName,                   "new-name",                     Text,       optional) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(RoleBinding,               "role-binding",                 Text,       optional) \
  X(ServiceAccountType,        "service-account-type",         Text,       required) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TargetName,                "target-name",                  Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional)
QV_RECORD(DynamicSecretUpdateGcp)

}  // namespace quorvane
