#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GitLab target as the service reports them.
#define QV_FIELDS_GitlabTargetDetails(X)                      \
  X(GitlabAccessToken, "gitlab_access_token", Text, optional) \
  X(GitlabCertificate, "gitlab_certificate",  Text, optional) \
  X(GitlabUrl,         "gitlab_url",          Text, optional)
QV_RECORD(GitlabTargetDetails)

}  // namespace quorvane
