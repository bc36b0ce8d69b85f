#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GitHub target as the service reports them.
#define QV_FIELDS_GithubTargetDetails(X)                            \
  X(GithubAppId,         "github_app_id",          Int64, optional) \
  X(GithubAppPrivateKey, "github_app_private_key", Text,  optional) \
  X(GithubBaseUrl,       "github_base_url",        Text,  optional)
QV_RECORD(GithubTargetDetails)

}  // namespace quorvane
