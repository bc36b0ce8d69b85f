#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes an Artifactory dynamic secret; the token audience and scope are always sent.
#define QV_FIELDS_DynamicSecretUpdateArtifactory(X)                                  \
  X(ArtifactoryAdminName,      "artifactory-admin-name",       Text,       optional) \
  X(ArtifactoryAdminPwd,       "artifactory-admin-pwd",        Text,       optional) \
  X(ArtifactoryTokenAudience,  "artifactory-token-audience",   Text,       required) \
  X(ArtifactoryTokenScope,     "artifactory-token-scope",      Text,       required) \
  X(BaseUrl,                   "base-url",                     Text,       optional) \
  X(CustomUsernameTemplate,    "custom-username-template",     Text,       optional) \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(Description,               "description",                  Text,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(NewName,                   "new-name",                     Text,       optional) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TargetName,                "target-name",                  Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional)
QV_RECORD(DynamicSecretUpdateArtifactory)

}  // namespace quorvane
