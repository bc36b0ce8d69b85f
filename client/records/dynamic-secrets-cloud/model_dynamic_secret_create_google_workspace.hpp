#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Google Workspace dynamic secret.
#define QV_FIELDS_DynamicSecretCreateGoogleWorkspace(X)                              \
  X(AccessMode,                "access-mode",                  Text,       required) \
  X(AdminEmail,                "admin-email",                  Text,       required) \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(Description,               "description",                  Text,       optional) \
  X(FixedUserClaimKeyname,     "fixed-user-claim-keyname",     Text,       optional) \
  X(GcpKey,                    "gcp-key",                      Text,       optional) \
  X(GroupEmail,                "group-email",                  Text,       optional) \
  X(GroupRole,                 "group-role",                   Text,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(RoleName,                  "role-name",                    Text,       optional) \
  X(RoleScope,                 "role-scope",                   Text,       optional) \
  X(SecureAccessEnable,        "secure-access-enable",         Text,       optional) \
  X(SecureAccessUrl,           "secure-access-url",            Text,       optional) \
  X(SecureAccessWeb,           "secure-access-web",            Bool,       optional) \
  X(SecureAccessWebBrowsing,   "secure-access-web-browsing",   Bool,       optional) \
  X(SecureAccessWebProxy,      "secure-access-web-proxy",      Bool,       optional) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TargetName,                "target-name",                  Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional)
QV_RECORD(DynamicSecretCreateGoogleWorkspace)

}  // namespace quorvane
