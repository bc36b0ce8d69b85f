#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates a GitLab target.
#define QV_FIELDS_TargetUpdateGitlab(X)                       \
  X(Description,       "description",         Text, optional) \
  X(GitlabAccessToken, "gitlab-access-token", Text, optional) \
  X(GitlabCertificate, "gitlab-certificate",  Text, optional) \
  X(GitlabUrl,         "gitlab-url",          Text, optional) \
  X(Json,              "json",                Bool, optional) \
  X(KeepPrevVersion,   "keep-prev-version",   Text, optional) \
  X(Key,               "key",                 Text, optional) \
  X(MaxVersions,       "max-versions",        Text, optional) \
  X(Name,              "name",                Text, required) \
  X(NewName,           "new-name",            Text, optional) \
  X(Token,             "token",               Text, optional) \
  X(UidToken,          "uid-token",           Text, optional)
QV_RECORD(TargetUpdateGitlab)

}  // namespace quorvane
