#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a GitLab dynamic secret; the access type and token scopes are always sent.
#define QV_FIELDS_DynamicSecretUpdateGitlab(X)                                   \
  X(DeleteProtection,         "delete_protection",         Text,       optional) \
  X(Description,              "description",               Text,       optional) \
  X(GitlabAccessToken,        "gitlab-access-token",       Text,       optional) \
  X(GitlabAccessType,         "gitlab-access-type",        Text,       required) \
  X(GitlabCertificate,        "gitlab-certificate",        Text,       optional) \
  X(GitlabRole,               "gitlab-role",               Text,       optional) \
  X(GitlabTokenScopes,        "gitlab-token-scopes",       Text,       required) \
  X(GitlabUrl,                "gitlab-url",                Text,       optional) \
  X(GroupName,                "group-name",                Text,       optional) \
  X(InstallationOrganization, "installation-organization", Text,       optional) \
  X(Json,                     "json",                      Bool,       optional) \
  X(Name,                     "name",                      Text,       required) \
  X(NewName,                  "new-name",                  Text,       optional) \
  X(Tags,                     "tags",                      List<Text>, optional) \
  X(TargetName,               "target-name",               Text,       optional) \
  X(Token,                    "token",                     Text,       optional) \
  X(Ttl,                      "ttl",                       Text,       optional) \
  X(UidToken,                 "uid-token",                 Text,       optional)
QV_RECORD(DynamicSecretUpdateGitlab)

}  // namespace quorvane
