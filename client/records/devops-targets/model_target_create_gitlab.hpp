#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a GitLab target.
#define QV_FIELDS_TargetCreateGitlab(X)                       \
  X(Description,       "description",         Text, optional) \
  X(GitlabAccessToken, "gitlab-access-token", Text, optional) \
  X(GitlabCertificate, "gitlab-certificate",  Text, optional) \
  X(GitlabUrl,         "gitlab-url",          Text, optional) \
  X(Json,              "json",                Bool, optional) \
  X(Key,               "key",                 Text, optional) \
  X(MaxVersions,       "max-versions",        Text, optional) \
  X(Name,              "name",                Text, required) \
  X(Token,             "token",               Text, optional) \
  X(UidToken,          "uid-token",           Text, optional)
QV_RECORD(TargetCreateGitlab)

}  // namespace quorvane
